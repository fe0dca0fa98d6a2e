#include "ui/long_work.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

LongWork::LongWork(QWidget *window, QPushButton *button)
    : QObject(window), window_(window), button_(button), idle_text_(button->text())
{
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { cancel(); });
}

QString LongWork::stopped_text()
{
    return QStringLiteral("Opération annulée.");
}

bool LongWork::cancel()
{
    if (!control_)
        return false;
    control_->stop();
    if (button_)
        button_->setEnabled(false);
    return true;
}

void LongWork::begin(std::shared_ptr<task::Control> control)
{
    control_ = std::move(control);
    if (button_) {
        button_->setText(QStringLiteral("Annuler"));
        button_->setEnabled(true);
    }
    escape_->setEnabled(true);
}

void LongWork::finish()
{
    control_.reset();
    escape_->setEnabled(false);
    if (button_) {
        button_->setText(idle_text_);
        button_->setEnabled(true);
    }
}
