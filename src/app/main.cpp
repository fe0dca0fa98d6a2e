#include "app/app.h"
#include "app/start_trace.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "platform/exit.h"
#include "store/app_paths.h"
#include "store/history.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

#include <mutex>

namespace {

// Qt's own texts (the standard dialogs, a field's context menu) in French.
void install_qt_translation(QApplication &application)
{
    auto *translator = new QTranslator(&application);
    if (translator->load(QStringLiteral(":/translations/qtbase_fr.qm")))
        QApplication::installTranslator(translator);
}

} // namespace

int main(int argc, char *argv[])
{
    start_trace::mark("main");
    theme::prepare_fonts();
    auto *application = new QApplication(argc, argv);
    start_trace::mark("QApplication");
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    theme::apply(*application);
    start_trace::mark("thème et polices");

    init_paths(app_root());
    const auto data_error = create_data_dir();
    start_trace::mark("dossier de données");

    auto *window = new App;
    start_trace::mark("lanceur construit");
    if (data_error)
        window->show_notice(QStringLiteral("Le dossier de données %1 n’a pas pu être créé (%2) : "
                                           "les favoris et l’historique ne seront pas enregistrés.")
                                .arg(shown::name(DATA_DIR), *data_error),
                            App::Notice::Replace);
    // What the launcher does not need to show itself waits until it is on screen.
    start_trace::watch_first_paint(window, [application, window] {
        window->finish_start();
        install_qt_translation(*application);
        app_icon::apply(*application);
        start_trace::mark("traductions et icône");
    });
    window->show();
    start_trace::mark("fenêtre montrée");
    const int code = application->exec();

    // Workers are abandoned: from here on they post nothing. The application is destroyed
    // normally so that the system keeps what was copied to the clipboard; a history write in
    // progress finishes before the process ends, without static destructors a worker may use.
    worker::stop_posting();
    delete window;
    delete application;
    HISTORY_LOCK.lock();
    platform::end_process(code);
}
