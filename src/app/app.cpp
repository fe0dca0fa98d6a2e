#include "app/app.h"

#include "app/history_tool.h"
#include "app/tool_card.h"
#include "common/app_name.h"
#include "common/shown_name.h"
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/favorites.h"
#include "ui/history_record.h"
#include "ui/tool_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/paths.h"

void CardArea::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

App::App()
{
    setObjectName(QStringLiteral("launcher"));
    setWindowTitle(QStringLiteral("%1 — Version %2").arg(APP_NAME, APP_VERSION));
    setMinimumSize(850, 600);
    place_window(this, QSize(1120, 760), screen());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::BG);
    setPalette(palette);
    setAutoFillBackground(true);

    active_category = ALL_CATEGORY;
    _last_columns = 0;
    tools = tool_catalogue(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    build_header(root);
    build_category_area(root);
    build_canvas(root);
    build_notice();

    keep_favorites_file();
    render_tools();

    // The launcher opens on the selected category, "Tous": a screen reader starts there.
    setFocusPolicy(Qt::ClickFocus);
    for (auto &[category, button] : category_buttons)
        if (category == active_category)
            button->setFocus(Qt::OtherFocusReason);

    root->addWidget(notice);
    build_footer(root);
}

// The name, the version line and "Historique", then the subtitle.
void App::build_header(QVBoxLayout *root)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(28, 24, 28, 10);
    header->setSpacing(0);
    LabelOptions name_look;
    name_look.font = theme::font(theme::TITLE_FAMILY, 25);
    header->addWidget(make_label(APP_NAME, this, name_look));
    LabelOptions version_look = LabelOptions::muted();
    QLabel *version =
        make_label(QStringLiteral("Version %1  •  Boîte à outils portable").arg(APP_VERSION), this,
                   version_look);
    version->setContentsMargins(18, 9, 18, 0);
    header->addWidget(version);
    header->addStretch(1);
    QPushButton *history =
        make_flat_button(QStringLiteral("Historique"), this, theme::PANEL2, theme::TEXT,
                         theme::PANEL2, theme::TEXT, theme::font(theme::TITLE_FAMILY, 10), 14, 8);
    history->setObjectName(QStringLiteral("history"));
    connect(history, &QPushButton::clicked, this,
            [this] { run_guarded([this] { (new HistoryTool(this))->show(); }); });
    header->addWidget(history);
    root->addLayout(header);

    LabelOptions subtitle_look = LabelOptions::muted();
    subtitle_look.font = theme::font(theme::UI_FAMILY, 11);
    QLabel *subtitle =
        make_label(QStringLiteral("Des outils simples, indépendants et sûrs pour le quotidien."),
                   this, subtitle_look);
    auto *subtitle_row = new QHBoxLayout;
    subtitle_row->setContentsMargins(30, 0, 30, 12);
    subtitle_row->addWidget(subtitle);
    subtitle_row->addStretch(1);
    root->addLayout(subtitle_row);
}

// The PANEL band that holds the category buttons.
void App::build_category_area(QVBoxLayout *root)
{
    category_bar = new QFrame(this);
    category_bar->setObjectName(QStringLiteral("category_bar"));
    category_bar->setFixedHeight(52);
    category_bar->setAutoFillBackground(true);
    QPalette bar_palette = category_bar->palette();
    bar_palette.setColor(QPalette::Window, theme::PANEL);
    category_bar->setPalette(bar_palette);
    auto *bar_row = new QHBoxLayout;
    bar_row->setContentsMargins(22, 0, 22, 12);
    bar_row->addWidget(category_bar);
    root->addLayout(bar_row);
    build_category_bar();
}

// The scrolled canvas and the grid of cards inside it; its resizes and every wheel turn come
// to eventFilter.
void App::build_canvas(QVBoxLayout *root)
{
    canvas = new CardArea(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("Outils"));
    canvas->setFrameShape(QFrame::NoFrame);
    canvas->setWidgetResizable(true);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas->setFocusPolicy(Qt::NoFocus);
    canvas->viewport()->setAutoFillBackground(true);
    QPalette canvas_palette = canvas->viewport()->palette();
    canvas_palette.setColor(QPalette::Window, theme::BG);
    canvas->viewport()->setPalette(canvas_palette);
    inner = new QWidget;
    inner->setObjectName(QStringLiteral("inner"));
    auto *grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, CARD_GAP_X, CARD_GAP_Y);
    grid->setHorizontalSpacing(CARD_GAP_X);
    grid->setVerticalSpacing(CARD_GAP_Y);
    canvas->setWidget(inner);
    auto *content_row = new QHBoxLayout;
    content_row->setContentsMargins(22, 0, 22, 18);
    content_row->addWidget(canvas);
    root->addLayout(content_row, 1);

    canvas->viewport()->installEventFilter(this);
    qApp->installEventFilter(this);
}

// The hidden notice line above the footer, and the store's failures sent to it.
void App::build_notice()
{
    notice = make_label(QString(), this, LabelOptions{theme::PANEL, theme::WARNING, {}, {}, 0});
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setContentsMargins(18, 8, 18, 0);
    notice->hide();
    // Queued even from the UI thread: a failure raised while a tool window is being destroyed
    // with the launcher waits for the next turn of the event loop, and dies with the launcher.
    connect(
        &store_failures(), &StoreFailures::failed, this,
        [this](const QString &message) {
            show_notice(QStringLiteral("Impossible d’enregistrer les données dans %1 : %2")
                            .arg(shown::name(DATA_DIR), message));
        },
        Qt::QueuedConnection);
}

void App::build_footer(QVBoxLayout *root)
{
    LabelOptions footer_look{theme::PANEL, theme::MUTED, theme::font(theme::UI_FAMILY, 9), {}, 0};
    footer = make_label(QStringLiteral("Données locales : %1").arg(shown::name(DATA_DIR)), this,
                        footer_look);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setContentsMargins(18, 8, 18, 8);
    root->addWidget(footer);
}

void App::finish_start()
{
    footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

int App::columns_for_width(int width)
{
    return std::max(1, (width - CARD_GAP_X) / (CARD_WIDTH + CARD_GAP_X));
}

QStringList App::categories() const
{
    QStringList list{ALL_CATEGORY, FAVORITES_CATEGORY};
    for (const ToolDescriptor &tool : tools)
        if (!list.contains(tool.family))
            list.append(tool.family);
    return list;
}

std::vector<const ToolDescriptor *> App::filtered_tools() const
{
    if (const QStringList words = search_words(); !words.isEmpty())
        return found_tools(words);
    std::vector<const ToolDescriptor *> shown;
    for (const ToolDescriptor &tool : tools) {
        if (active_category == ALL_CATEGORY ||
            (active_category == FAVORITES_CATEGORY && favorites.contains(tool.id)) ||
            tool.family == active_category)
            shown.push_back(&tool);
    }
    return shown;
}

void App::select_category(const QString &category)
{
    active_category = category;
    update_category_buttons();
    canvas->verticalScrollBar()->setValue(0);
    render_tools();
}

void App::toggle_favorite(const QString &tool_id)
{
    const Star star = favorites.contains(tool_id) ? Star::Off : Star::On;
    try {
        // Another copy may have starred other tools since: the file's list is the one to keep.
        favorites = set_favorite(tool_id, star, tool_ids());
    } catch (const store::StoreError &failure) {
        favorites.removeAll(tool_id);
        if (star == Star::On)
            favorites.append(tool_id);
        notify_favorites_failure(failure);
    }
    keep_favorites_file();
    render_tools();
}

void App::build_category_bar()
{
    for (auto &[category, button] : category_buttons)
        delete button;
    category_buttons.clear();
    delete category_bar->layout();

    auto *row = new QHBoxLayout(category_bar);
    row->setContentsMargins(0, 9, 0, 9);
    row->setSpacing(0);
    for (const QString &category : categories()) {
        row->addSpacing(category == ALL_CATEGORY ? 8 : 3);
        FlatButton *button = make_flat_button(category, category_bar, theme::PANEL2, theme::TEXT,
                                              theme::PANEL2_PRESSED, theme::WHITE,
                                              theme::font(theme::TITLE_FAMILY, 9), 11, 7);
        button->setObjectName(QStringLiteral("category"));
        // Checked while selected; update_category_buttons keeps exactly one checked. An
        // exclusive button group would let Tab reach the checked category only.
        button->setCheckable(true);
        if (category == FAVORITES_CATEGORY)
            button->setAccessibleName(QStringLiteral("Favoris"));
        connect(button, &QPushButton::clicked, this,
                [this, category] { run_guarded([&] { select_category(category); }); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        category_buttons.emplace_back(category, button);
    }
    row->addStretch(1);
    add_search_field();
    update_category_buttons();
}

void App::update_category_buttons()
{
    for (auto &[category, button] : category_buttons) {
        button->setChecked(category == active_category);
        if (category == active_category)
            style_flat_button(button, theme::ACCENT, theme::WHITE, theme::ACCENT, theme::WHITE, 11,
                              7);
        else
            style_flat_button(button, theme::PANEL2, theme::TEXT, theme::PANEL2_PRESSED,
                              theme::WHITE, 11, 7);
    }
}

QStringList App::tool_ids() const
{
    QStringList ids;
    for (const ToolDescriptor &tool : tools)
        ids.append(tool.id);
    return ids;
}

void App::notify_favorites_failure(const store::StoreError &failure)
{
    show_notice(QStringLiteral("Impossible d’enregistrer les favoris dans %1 : %2")
                    .arg(shown::name(DATA_DIR), failure.message()));
}

void App::keep_favorites_file()
{
    const QStringList ids = tool_ids();
    if (!favorites_file_kept_) {
        // At start-up the file is read once, under its lock, and made sure to exist in the same
        // step; the launcher starts whatever that costs.
        favorites_file_kept_ = true;
        StartFavorites start = favorites_at_start(ids);
        favorites = std::move(start.favorites);
        if (start.failure)
            notify_favorites_failure(*start.failure);
        return;
    }
    // Later, after a star, the file is written only when the list loses an identifier, so that
    // a copy never writes back a list that another copy changed.
    const QStringList known = known_favorites(favorites, ids);
    if (known == favorites)
        return;
    try {
        favorites = keep_known_favorites(ids);
    } catch (const store::StoreError &failure) {
        favorites = known;
        notify_favorites_failure(failure);
    }
}

void App::render_tools()
{
    QScrollBar *bar = canvas->verticalScrollBar();
    const int scrolled = bar->value();

    // A keyboard user who pressed a star keeps the focus on that star of the new card.
    QString focused_card;
    QString focused_button;
    if (QWidget *focused = QApplication::focusWidget(); focused && inner->isAncestorOf(focused)) {
        const bool whole_card = focused->parentWidget() == inner; // reached with the arrows
        focused_card = (whole_card ? focused : focused->parentWidget())->objectName();
        focused_button = whole_card ? QString() : focused->objectName();
    }

    // The pressed star may belong to a card of this grid: cards leave now, and are deleted
    // once the event that pressed it is over.
    for (QWidget *old : inner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }

    const auto shown = filtered_tools();
    // Until the canvas has been laid out, it has no width of its own.
    const int width = canvas_width_ > 1 ? canvas_width_ : 1070;
    const int columns = columns_for_width(width);
    _last_columns = columns;

    auto *grid = static_cast<QGridLayout *>(inner->layout());
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->setRowStretch(r, 0);
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);

    fill_grid(grid, shown, columns);
    // Before the first show, the show lays the window out once; a render of a visible launcher
    // lays it out now, so that the scroll position can be given back.
    grid->activate();
    bar->setValue(scrolled);

    if (!focused_card.isEmpty()) {
        auto *card = inner->findChild<QWidget *>(focused_card, Qt::FindDirectChildrenOnly);
        QWidget *button =
            card && !focused_button.isEmpty() ? card->findChild<QWidget *>(focused_button) : card;
        if (button)
            button->setFocus(Qt::TabFocusReason);
        else if (!category_buttons.empty()) // the card left the favourites view
            category_buttons[1].second->setFocus(Qt::TabFocusReason);
    }
}

// The cards shown, `columns` to a row, or the text that says there is none; the stretches
// keep them at the top left.
void App::fill_grid(QGridLayout *grid, const std::vector<const ToolDescriptor *> &shown,
                    int columns)
{
    if (shown.empty()) {
        LabelOptions look{theme::BG, theme::MUTED, theme::font(theme::UI_FAMILY, 11), {}, 0};
        QLabel *empty = make_label(empty_cards_text(), inner, look);
        empty->setObjectName(QStringLiteral("empty"));
        empty->setContentsMargins(5, 18, 5, 18);
        grid->addWidget(empty, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(1, 1);
    } else {
        int index = 0;
        for (const ToolDescriptor *tool : shown) {
            auto *card = new ToolCard(inner, tool->id, tool->title, tool->description,
                                      tool->command, tool->accent, favorites.contains(tool->id));
            connect(card, &ToolCard::toggle_favorite, this,
                    [this](const QString &id) { run_guarded([&] { toggle_favorite(id); }); });
            grid->addWidget(card, index / columns, index % columns, Qt::AlignLeft | Qt::AlignTop);
            card->show();
            ++index;
        }
        const int rows = (index + columns - 1) / columns;
        grid->setRowStretch(rows, 1);
        grid->setColumnStretch(std::min(index, columns), 1);
    }
}

void App::on_canvas_resize(int width)
{
    canvas_width_ = width;
    const int columns = columns_for_width(width);
    if (columns != _last_columns) {
        _last_columns = columns;
        render_tools();
    }
}

void App::on_mousewheel(const QWheelEvent &event)
{
    int delta = event.angleDelta().y();
    // Smooth-scrolling devices send small steps; they add up to whole notches.
    if (event.phase() != Qt::NoScrollPhase) {
        wheel_remainder_ += delta;
        delta = wheel_remainder_ - wheel_remainder_ % 120;
        wheel_remainder_ %= 120;
    }
    const int units = -delta / 120;
    if (units == 0)
        return;
    QScrollBar *bar = canvas->verticalScrollBar();
    const int unit = canvas->viewport()->height() / 10;
    bar->setValue(bar->value() + units * unit);
}

void App::show_notice(const QString &text, Notice mode)
{
    if (notice->isVisibleTo(this) && mode == Notice::KeepFirst)
        return; // told once
    notice->setText(text);
    notice->show();
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && launcher_key(watched, static_cast<QKeyEvent *>(event)))
        return true;
    watch_search_field(watched, event);
    if (watched == canvas->viewport() && event->type() == QEvent::Resize) {
        on_canvas_resize(static_cast<QResizeEvent *>(event)->size().width());
    } else if (event->type() == QEvent::Wheel && watched->isWindowType()) {
        // A wheel turn reaches the window first, then every widget it travels through:
        // it counts once, here.
        on_mousewheel(*static_cast<QWheelEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void App::closeEvent(QCloseEvent *event)
{
    event->accept();
    QCoreApplication::quit();
}
