/*
 * Stands in for the parts of the program a widget test cannot leave real, and inspects what the
 * widgets then show. The recorders for dialogs, taskbar and processes install themselves in
 * program-wide hooks when constructed and clear those hooks when destroyed, so two of one type
 * must not overlap: the first to go unhooks the other. The test bed holds the data folder, dialog
 * recorder, optional fake processes and windows for one test function, and its windows must be
 * closed before it is destroyed. The free functions send events to widgets or measure them.
 */
#include "test_support.h"

#include "platform/system_programs.h"

#include "store/app_paths.h"
#include "store/history.h"
#include "ui/taskbar.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QUrl>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace test_support {

bool drop(QWidget *target, const QStringList &paths, Qt::DropActions actions)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    mime.setText(urls.isEmpty() ? QString() : urls.front().toString()); // as file managers do
    const QPoint at(4, 4);
    // The events go straight to `target`, so a child lying under the point is not looked up. They
    // are delivered before sendEvent returns, which lets `mime` live on the stack.
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Sent even when refused: a refused drag must change nothing, whatever arrives.
    QDropEvent dropped(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    const bool accepted = enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
    // A move would let the source delete its files, so it counts as a refusal even when all three
    // events were accepted; the warning tells this case from a plain refusal.
    if (accepted && dropped.dropAction() != Qt::CopyAction &&
        dropped.dropAction() != Qt::LinkAction)
        qWarning("a drop accepted as a move");
    return accepted &&
           (dropped.dropAction() == Qt::CopyAction || dropped.dropAction() == Qt::LinkAction);
}

TempData::TempData()
{
    // The paths must be set first, since DATA_DIR is read on the next line.
    init_paths(root());
    std::filesystem::create_directory(DATA_DIR);
}

std::filesystem::path TempData::root() const
{
    return std::filesystem::path(dir.path().toStdString());
}

DialogRecorder::DialogRecorder()
{
    dialogs::set_handler([this](const dialogs::Call &call) {
        calls.push_back(call);
        dialogs::Answer answer;
        // Only questions use up an entry: with `answers` holding one false, the first question
        // gets no and the second keeps the default, whatever other boxes open between them.
        if (call.kind == dialogs::Kind::Question && !answers.empty()) {
            answer.yes = answers.front();
            answers.pop_front();
        }
        // The three chooser kinds share one queue, so `paths` must follow the order in which they
        // open.
        if ((call.kind == dialogs::Kind::OpenFile || call.kind == dialogs::Kind::ChooseFolder ||
             call.kind == dialogs::Kind::SaveFile) &&
            !paths.empty()) {
            answer.path = paths.front();
            paths.pop_front();
        }
        return answer;
    });
}

DialogRecorder::~DialogRecorder()
{
    stop();
}

void DialogRecorder::stop()
{
    dialogs::set_handler({});
}

TaskbarRecorder::TaskbarRecorder()
{
    taskbar::set_shower([this](QWidget *window, taskbar::State state, int permille) {
        switch (state) {
        case taskbar::State::None:
            states.append(QStringLiteral("none"));
            break;
        case taskbar::State::Busy:
            states.append(QStringLiteral("busy"));
            break;
        case taskbar::State::Normal:
            states.append(QStringLiteral("normal %1").arg(permille));
            break;
        case taskbar::State::Error:
            states.append(QStringLiteral("error %1").arg(permille));
            break;
        }
        // Added once per call beside the state, so the same index in both lists is one call. The
        // entry turns null if the window is deleted.
        windows.append(window);
    });
}

TaskbarRecorder::~TaskbarRecorder()
{
    taskbar::set_shower({});
}

QStringList DialogRecorder::texts() const
{
    QStringList list;
    for (const auto &call : calls)
        list.append(call.text);
    return list;
}

int DialogRecorder::count(dialogs::Kind kind) const
{
    int n = 0;
    for (const auto &call : calls)
        n += call.kind == kind;
    return n;
}

FakeProcesses::FakeProcesses()
{
    // The folders are fixed as well, so that expected command lines do not depend on the machine.
    platform::set_processes(this);
    platform::set_system_folders(platform::SystemFolders{"C:\\Windows\\System32", "C:\\Windows",
                                                         "C:\\Users\\Jean\\AppData\\Local"});
}

FakeProcesses::~FakeProcesses()
{
    platform::set_processes(nullptr);
    platform::set_system_folders(std::nullopt);
}

platform::RunResult FakeProcesses::run(const platform::Arguments &arguments,
                                       std::chrono::milliseconds limit)
{
    {
        // The lock ends before `respond` is called, so that a response may itself call runs() or
        // limits(), which take the same non-recursive mutex. `respond` is read without the lock
        // and must be set before another thread can get here.
        std::lock_guard lock(mutex_);
        runs_.push_back(arguments);
        limits_.push_back(limit);
    }
    if (respond)
        return respond(arguments);
    platform::RunResult result;
    result.exit_code = 0;
    return result;
}

std::optional<QString> FakeProcesses::start_detached(const platform::Arguments &arguments)
{
    std::lock_guard lock(mutex_);
    // Recorded even when `start_failure` makes the start fail.
    detached_.push_back(arguments);
    return start_failure;
}

std::vector<platform::Arguments> FakeProcesses::runs() const
{
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<platform::Arguments> FakeProcesses::detached() const
{
    std::lock_guard lock(mutex_);
    return detached_;
}

std::vector<std::chrono::milliseconds> FakeProcesses::limits() const
{
    std::lock_guard lock(mutex_);
    return limits_;
}

void OpenWindows::close_all()
{
    // A window that was already deleted left a null pointer here, and deleting null does nothing.
    for (const auto &window : std::as_const(windows_))
        delete window.data();
    windows_.clear();
}

WindowTestBed::WindowTestBed(Processes processes)
    : fake(processes == Processes::Fake ? std::make_unique<FakeProcesses>() : nullptr),
      dir(folder_path(files))
{
}

WindowTestBed::~WindowTestBed()
{
    // Names that are not valid UTF-8 are beyond QTemporaryDir: remove them by their bytes.
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir, error);
}

void WindowTestBed::close_windows()
{
    // Waiting runs the event loop, so workers can deliver their results. On a timeout the macro
    // returns from this function and no window is deleted under a running worker.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, WORKER_WAIT);
    windows.close_all();
    // Direct children only: each deletes its own descendants, which a recursive list would delete
    // a second time.
    qDeleteAll(master.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QList<QStringList> history()
{
    QList<QStringList> entries;
    for (const auto &entry : load_history())
        entries.append({QString::fromStdString(entry.value("outil", "")),
                        QString::fromStdString(entry.value("detail", ""))});
    return entries;
}

QColor drawn_background(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // The minimum keeps the point inside a very narrow image: 2 pixels wide gives x = 1, not 3.
    return image.pixelColor(qMin(3, image.width() - 1), image.height() / 2);
}

QStringList cut_texts(QWidget *window)
{
    QStringList cut;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        // A wrapped label runs out of height, any other out of width: wrapped text needing 48
        // pixels at the label's width is cut in a height of 32.
        const bool fits = label->wordWrap()
                              ? label->height() >= label->heightForWidth(label->width())
                              : label->width() >= label->minimumSizeHint().width();
        if (!fits)
            cut.append(label->text());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window) && !button->text().isEmpty() &&
            button->width() < button->minimumSizeHint().width())
            cut.append(button->text());
    }
    return cut;
}

void click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
    // On failure this returns from click() only; the calling test function runs on.
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The style is kept by name because setting another one deletes the old object.
ProgramTheme::ProgramTheme()
    : style_(QApplication::style()->name()), palette_(QApplication::palette()),
      font_(QApplication::font())
{
    theme::apply(*qApp);
}

ProgramTheme::~ProgramTheme()
{
    QApplication::setStyle(QStyleFactory::create(style_));
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
}

} // namespace test_support
