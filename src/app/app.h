#pragma once

#include "app/tool_catalogue.h"

#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

class FlatButton;
class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWheelEvent;
class ToolCard;
namespace store {
class StoreError;
}

// The launcher's card area. Its own wheel scrolling is off: the application-wide handler of
// the launcher moves it, by exact units.
class CardArea final : public QScrollArea
{
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// The main window: header, subtitle, category bar, the card grid and the footer.
class App final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)

public:
    App();

    static constexpr int CARD_WIDTH = 250;
    static constexpr int CARD_HEIGHT = 155;
    static constexpr int CARD_GAP_X = 10;
    static constexpr int CARD_GAP_Y = 10;

    // Columns of cards that a canvas of that width holds: n from 260 × n + 10 pixels on.
    static int columns_for_width(int width);

    QStringList categories() const;
    std::vector<const ToolDescriptor *> filtered_tools() const;
    void select_category(const QString &category);
    void toggle_favorite(const QString &tool_id);

    void build_category_bar();
    void update_category_buttons();
    void render_tools();
    void fill_grid(QGridLayout *grid, const std::vector<const ToolDescriptor *> &shown,
                   int columns);
    void on_canvas_resize(int width);
    void on_mousewheel(const QWheelEvent &event);

    // Tells that the data cannot be saved, without stopping anything. The first notice stays
    // unless the next one replaces it (the data folder's failure says more than its effects).
    enum class Notice { KeepFirst, Replace };
    void show_notice(const QString &text, Notice mode = Notice::KeepFirst);

    // What the launcher adds once it is on screen: the footer's folder becomes selectable (a
    // selectable label draws through a text document, code and memory its first paint does
    // without; it looks the same either way).
    void finish_start();

    // The words typed in the search (nothing when it holds only spaces), compared without
    // regard to accents or case.
    QStringList search_words() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList favorites;
    QString active_category;
    int _last_columns = 0;
    std::vector<ToolDescriptor> tools;
    std::vector<std::pair<QString, FlatButton *>> category_buttons;

    QFrame *category_bar = nullptr;
    CardArea *canvas = nullptr;
    QWidget *inner = nullptr;
    QLabel *notice = nullptr;
    QLabel *footer = nullptr;
    // The search across every category, at the right end of the category bar.
    QLineEdit *search = nullptr;

    void build_header(QVBoxLayout *root);
    void build_category_area(QVBoxLayout *root);
    void build_canvas(QVBoxLayout *root);
    void build_notice();
    void build_footer(QVBoxLayout *root);
    // The search and the keyboard path between the cards (launcher_search.cpp).
    void add_search_field();
    void place_search_field();
    void watch_search_field(QObject *watched, QEvent *event);
    std::vector<const ToolDescriptor *> found_tools(const QStringList &words) const;
    QString empty_cards_text() const;
    ToolCard *card_holding(QWidget *widget) const;
    // To the card `step` places from `from` among the cards shown; the first when `from` is none.
    void move_card_focus(ToolCard *from, int step);
    // Escape, Ctrl+D, Enter, the arrows and a typed letter; true when the key was used.
    bool launcher_key(QObject *watched, QKeyEvent *event);

    QStringList tool_ids() const;
    // At start-up and after each star (never from a rendering): identifiers of no tool leave
    // the list and the file.
    void keep_favorites_file();
    void notify_favorites_failure(const store::StoreError &failure);
    bool favorites_file_kept_ = false; // at start-up
    int wheel_remainder_ = 0;
    int canvas_width_ = 0; // the width of the last resize event; 0 until the first
};
