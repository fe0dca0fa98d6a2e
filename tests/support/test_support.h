#pragma once

#include "fixtures.h"
#include "platform/process.h"
#include "ui/dialogs.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Helpers shared by the test programs.
namespace test_support {

// How long a widget test waits for a worker's result. Generous: under Wine, beside other tests,
// a comparison of 200 files took seven seconds; a result that comes never fails only after it.
inline constexpr int WORKER_WAIT = 60000;

// Sets ROOT, DATA_DIR and the two data files to a fresh temporary folder, "data" created.
class TempData
{
public:
    TempData();
    std::filesystem::path root() const;
    QTemporaryDir dir;
};

// A drag of local paths onto `target`: whether it was accepted as it entered, then the drop.
bool drop(QWidget *target, const QStringList &paths,
          Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);

// Answers every message box and chooser, and records each call. Questions are answered from
// `answers` in order, then "yes"; choosers from `paths` in order, then cancelled.
class DialogRecorder
{
public:
    DialogRecorder();
    ~DialogRecorder();

    std::vector<dialogs::Call> calls;
    std::deque<bool> answers;
    std::deque<QString> paths;

    QStringList texts() const;
    int count(dialogs::Kind kind) const;
    // The real boxes and choosers again, for a test of the boxes themselves.
    void stop();
};

// Replaces the taskbar button's progress: records each state shown, "busy", "normal 333",
// "error 1000", "none", with the top-level window it was shown on.
class TaskbarRecorder
{
public:
    TaskbarRecorder();
    ~TaskbarRecorder();
    TaskbarRecorder(const TaskbarRecorder &) = delete;
    TaskbarRecorder &operator=(const TaskbarRecorder &) = delete;

    QStringList states;
    QList<QPointer<QWidget>> windows;
};

// Replaces the system's processes: records every argument list and answers with `respond`
// (a finished run with empty output by default); detached starts succeed unless
// `start_failure` is set.
class FakeProcesses final : public platform::ProcessRunner
{
public:
    FakeProcesses();
    ~FakeProcesses() override;

    platform::RunResult run(const platform::Arguments &arguments,
                            std::chrono::milliseconds limit) override;
    std::optional<QString> start_detached(const platform::Arguments &arguments) override;

    std::function<platform::RunResult(const platform::Arguments &)> respond;
    std::optional<QString> start_failure;

    std::vector<platform::Arguments> runs() const;
    std::vector<platform::Arguments> detached() const;
    std::vector<std::chrono::milliseconds> limits() const;

private:
    mutable std::mutex mutex_;
    std::vector<platform::Arguments> runs_;
    std::vector<platform::Arguments> detached_;
    std::vector<std::chrono::milliseconds> limits_;
};

// The tool windows a test opened, shown; deleted together by close_all (in cleanup, once the
// workers have ended).
class OpenWindows
{
public:
    // `outside`: what the window takes from outside (its system, its seams), when not the default.
    template <class Tool, class... Outside> Tool *open(Outside &&...outside)
    {
        auto *tool = new Tool(nullptr, std::forward<Outside>(outside)...);
        tool->show();
        windows_.append(tool);
        return tool;
    }
    void close_all();

private:
    QList<QPointer<QWidget>> windows_;
};

// What a window test sets up for each test function: a fresh data folder, the dialogs seam,
// fake processes when asked, a scratch folder for its files, the windows it opens and a stand-in
// for the launcher as their parent. Made in
// the test's init(); its cleanup() calls close_windows(), then drops it.
class WindowTestBed
{
public:
    enum class Processes { Real, Fake };
    explicit WindowTestBed(Processes processes = Processes::Real);
    ~WindowTestBed();
    WindowTestBed(const WindowTestBed &) = delete;
    WindowTestBed &operator=(const WindowTestBed &) = delete;

    template <class Tool, class... Outside> Tool *open(Outside &&...outside)
    {
        return windows.open<Tool>(std::forward<Outside>(outside)...);
    }
    // Once every worker has ended (a failure if one outlives WORKER_WAIT); the master's children
    // too.
    void close_windows();

    TempData data;
    std::unique_ptr<FakeProcesses> fake;
    DialogRecorder dialogs;
    QTemporaryDir files;
    std::filesystem::path dir; // the scratch folder
    OpenWindows windows;
    QWidget master; // stands for the launcher, as the parent of the windows a test opens from it
};

// The base of a window test class: each test function runs with a fresh WindowTestBed, its
// windows closed after it.
class WindowTest : public QObject
{
    Q_OBJECT

public:
    explicit WindowTest(WindowTestBed::Processes processes = WindowTestBed::Processes::Real)
        : processes_(processes)
    {
    }

protected slots:
    void init() { bed_.emplace(processes_); }
    void cleanup()
    {
        bed_->close_windows();
        bed_.reset();
    }

protected:
    template <class Tool, class... Outside> Tool *open(Outside &&...outside)
    {
        return bed_->open<Tool>(std::forward<Outside>(outside)...);
    }

    std::optional<WindowTestBed> bed_;

private:
    WindowTestBed::Processes processes_;
};

// (tool, detail) of every history entry, newest first; a missing member reads as "".
QList<QStringList> history();

// The colour a widget shows behind its content, as drawn: a point of its left padding, half-way
// down.
QColor drawn_background(QWidget *widget);

// The texts of the shown labels and buttons under `window` that do not fit the room they are
// given (cut or elided on screen).
QStringList cut_texts(QWidget *window);

// Clicks the push button of that object name in `window`; the test fails when there is none.
void click(QWidget *window, const char *name);

// The widget of that object name and type under `window`, found as a test finds any widget; the
// test fails when there is none (and stops at the first use of the null pointer).
template <class T> T *child(const QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no %1 named \"%2\"")
                                    .arg(QString::fromLatin1(T::staticMetaObject.className()),
                                         QString::fromLatin1(name))),
                     __FILE__, __LINE__);
    return found;
}

// The program's own style, palette and fonts (theme::apply) while it lives; the test
// application's own again after.
class ProgramTheme
{
public:
    ProgramTheme();
    ~ProgramTheme();
    ProgramTheme(const ProgramTheme &) = delete;
    ProgramTheme &operator=(const ProgramTheme &) = delete;

private:
    QString style_;
    QPalette palette_;
    QFont font_;
};

} // namespace test_support
