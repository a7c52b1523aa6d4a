#include "U_ProgramMain.h"

#include <signal.h>
#include <stdlib.h>

#include <memory>

#include <QApplication>
#include <QGuiApplication>

#include "DisplayProbe.h"
#include "Headless.h"
#include "QtMessages.h"
#include "U_StartUp.h"

int ProgramMain(int argc, char** argv) {
    // A closed error output (a reader that went away) must not end the run
    // before its close-time saves: a write that fails is dropped.
    struct sigaction pipe {};
    pipe.sa_handler = [](int) {};
    pipe.sa_flags = SA_RESTART;
    sigemptyset(&pipe.sa_mask);
    sigaction(SIGPIPE, &pipe, nullptr);
    if (!startup::OpensWindows(argc, argv)) return 0;
    startup::PrepareRuntimeFolder();
    // no display the toolkit could open: without windows, or not at all
    const startup::TDisplayEnvironment env = startup::DisplayEnvironment();
    std::unique_ptr<display::TXServerConnection> probe;  // kept until the toolkit has its own
    const startup::TDisplayChoice display =
        startup::ChooseDisplay(env, argc >= 2, [&] { return startup::DisplayReachable(env, probe); });
    if (!display.Notice.empty()) headless::ErrorLine(display.Notice);
    if (display.Route == startup::TDisplayRoute::None) return startup::kNoDisplayExitCode;
    if (display.Route == startup::TDisplayRoute::Offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtmessages::DropPlatformNoise();

    QApplication app(argc, argv);
    probe.reset();
    startup::LoadQtTranslations(app);
    startup::ShareToolBarExtensionIcons();
    // Without a display nobody could answer a prompt: the one place that decides it.
    headless::SetNoDisplay(headless::IsPlatformWithoutDisplay(QGuiApplication::platformName().toStdString()));
    return startup::RunWindows(app, startup::Arguments(argc, argv), startup::ArgumentsRefusal(argc, argv));
}
