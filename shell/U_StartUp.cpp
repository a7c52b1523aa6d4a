/*
 * Startup steps that ProgramMain calls in order. It gives the process a private runtime folder,
 * reads the display variables, and probes Wayland and then X, keeping the X connection open so the
 * toolkit can take over. It then picks a route: the display, no windows, or no start. Command-line
 * arguments are converted to CP932, and any that cannot be held exactly are refused. RunWindows
 * builds the main form behind a splash, runs the start-up and the message loop, and always ends
 * with the saves at close, returning the exit code.
 */
#include "U_StartUp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

#include "AppException.h"
#include "CP932.h"
#include "DisplayProbe.h"
#include "Exception.h"
#include "FileSystem.h"
#include "Headless.h"
#include "Form_Main.h"
#include "KZNMessageDlg.h"
#include "Reentrancy.h"
#include "U_Form_Splash.h"

namespace startup {

// A non-empty XDG_RUNTIME_DIR is returned as it stands, unchecked. Otherwise user id 1000 gives
// Base "/tmp" the folder "/tmp/runtime-1000".
std::string PrepareRuntimeFolder(const std::string& Base) {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const uid_t me = getuid();
    std::string dir = Base + "/runtime-" + std::to_string(me);
    // a folder of our own, reached without a link, readable by nobody else
    auto ours = [me](const std::string& Path) {
        struct stat st {};
        // lstat does not follow a link, so a symbolic link under the folder's name fails S_ISDIR
        // and counts as not ours.
        if (lstat(Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) return false;
        // A folder of ours with mode 0755 is narrowed by chmod; if chmod fails, the folder is
        // treated as taken.
        return (st.st_mode & 0777) == 0700 || chmod(Path.c_str(), 0700) == 0;
    };
    // EEXIST falls through to the ownership check. Any other mkdir error, or a folder that fails
    // it, leads to a fresh folder such as "/tmp/runtime-1000-Ab12Cd".
    if ((mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) || !ours(dir)) {
        // mkdtemp rewrites the X's in place, so the name needs a writable, NUL-terminated buffer.
        std::vector<char> name(dir.begin(), dir.end());
        for (char c : std::string("-XXXXXX")) name.push_back(c);
        name.push_back('\0');
        dir = mkdtemp(name.data()) ? std::string(name.data()) : std::string();
    }
    // When mkdtemp fails, the environment is left unchanged and the empty result reports it.
    if (!dir.empty()) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

QTranslator* LoadQtTranslations(QCoreApplication& App) {
    auto* qt = new QTranslator(&App);
    // Looks up "qtbase" joined by "_" to the Japanese locale's name in Qt's translations folder.
    if (!qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return nullptr;
    }
    QCoreApplication::installTranslator(qt);
    return qt;
}

namespace {

// The application's style, with the overflow buttons' icons made once per
// layout direction.
class TSharedExtensionIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap Pixmap, const QStyleOption* Option, const QWidget* Widget) const override {
        const bool extension = Pixmap == SP_ToolBarHorizontalExtensionButton || Pixmap == SP_ToolBarVerticalExtensionButton;
        if (!extension) return QProxyStyle::standardIcon(Pixmap, Option, Widget);
        // the icon differs only by the direction the option or the application gives
        const bool rtl = (Option ? Option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
        // Each direction and orientation has its own slot; a vertical right-to-left request uses
        // FIcons[1][1]. The first request fills the slot, and later ones return the cached icon.
        // The array is mutable because this override is const.
        QIcon& icon = FIcons[Pixmap == SP_ToolBarVerticalExtensionButton ? 1 : 0][rtl ? 1 : 0];
        if (icon.isNull()) icon = QProxyStyle::standardIcon(Pixmap, Option, Widget);
        return icon;
    }

private:
    mutable QIcon FIcons[2][2];  // horizontal, vertical; left to right, right to left
};

}  // namespace

void ShareToolBarExtensionIcons() {
    // The proxy wraps a style of the same name as the current one, so only the extension icons
    // change; QApplication takes ownership of the new style.
    QApplication::setStyle(new TSharedExtensionIconStyle(QApplication::style()->name()));
}

// An empty first argument fails, since its first character is the terminating NUL.
bool OpensWindows(int argc, const char* const* argv) { return argc < 2 || argv[1][0] == '@'; }

TDisplayEnvironment DisplayEnvironment() {
    auto get = [](const char* Name) {
        const char* v = std::getenv(Name);
        return std::string(v ? v : "");
    };
    // An unset variable reads as an empty string, so unset and empty are treated alike.
    return {get("QT_QPA_PLATFORM"), get("DISPLAY"), get("WAYLAND_DISPLAY"), get("XDG_RUNTIME_DIR")};
}

bool DisplayReachable(const TDisplayEnvironment& Env, std::unique_ptr<display::TXServerConnection>& Held) {
    // Wayland is tried first; X is tried only when WAYLAND_DISPLAY is unset or does not answer.
    // Held keeps the X connection even when it failed.
    if (!Env.WaylandDisplay.empty() && display::WaylandReachable(Env.WaylandDisplay, Env.RuntimeDir)) return true;
    Held = std::make_unique<display::TXServerConnection>(Env.Display);
    return Held->Connected();
}

TDisplayChoice ChooseDisplay(const TDisplayEnvironment& Env, bool WithScript, const std::function<bool()>& Reachable) {
    // A user-set platform short-circuits the check, so Reachable, and with it any X connection, is
    // never made.
    if (!Env.QtPlatform.empty() || Reachable()) return {TDisplayRoute::Display, std::string()};
    // what was tried, as the user set it
    std::string named;
    // With DISPLAY ":0" and WAYLAND_DISPLAY "wayland-0", named becomes both entries joined by "、".
    // The text is CP932 because the notice is.
    if (!Env.Display.empty()) named = "DISPLAY=" + cp932::FromUtf8(Env.Display);
    if (!Env.WaylandDisplay.empty())
        named += (named.empty() ? "" : "、") + std::string("WAYLAND_DISPLAY=") + cp932::FromUtf8(Env.WaylandDisplay);
    if (WithScript) {
        // unset, the user asked for no display: the run says nothing of it
        if (named.empty()) return {TDisplayRoute::Offscreen, std::string()};
        return {TDisplayRoute::Offscreen, "画面（" + named + "）に接続できないため、画面なしで実行します。"};
    }
    const std::string why = named.empty() ? std::string("DISPLAY も WAYLAND_DISPLAY も設定されていません")
                                          : named + " に接続できません";
    return {TDisplayRoute::None,
            "画面を開けませんでした（" + why + "）。\r\n"
            "画面なしで動かすには、実行するスクリプトを「@」に続けて指定してください"
            "（例：Zintavor @/path/script.sql）。メッセージはエラー出力に書かれます。\r\n"
            "または QT_QPA_PLATFORM=offscreen を設定して起動してください（カレントフォルダの Hello.Script を実行して終わります）。"};
}

std::vector<std::string> Arguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(fs932::FromNative(argv[i]));
    return args;
}

std::string ArgumentsRefusal(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg;
        if (cp932::FromUtf8Exact(argv[i], arg)) continue;
        // the first argument is "@" and the script's name
        if (i == 1) return fs932::UnusableNameMessage(arg.substr(1));
        return "コマンドラインの引数に、シフトJISで表せない文字が含まれています。この引数は使えません。\r\n" + arg;
    }
    return std::string();
}

void ShowUnhandledException(const std::exception& E) {
    std::string text;
    if (auto* e = dynamic_cast<const Exception*>(&E)) {
        // EAbort returns before NoteFailure, so it counts as no failure.
        if (dynamic_cast<const EAbort*>(e)) return;  // the silent exception
        text = e->Message;
    } else {
        text = E.what();
    }
    headless::NoteFailure();
    MessageDlg(text, TMsgDlgType::mtError);
}

int RunWindows(QApplication& App, const std::vector<std::string>& Args, const std::string& Refusal) {
    QApplication::setApplicationName(QStringLiteral("Zintavor"));
    QApplication::setQuitOnLastWindowClosed(false);  // the shell decides when the program ends
    app::SetExceptionHandler(ShowUnhandledException);

    std::unique_ptr<TMain> main;
    {
        TForm_Splash splash;
        splash.show();
        splash.repaint();
        // The splash is destroyed at the end of this block, once TMain is built and before any
        // start-up script runs.
        main = std::make_unique<TMain>();
    }
    const bool failed = main->StartUpFailed();
    int code = failed ? 1 : 0;
    // A refused command line still runs the start-up, with no arguments.
    if (!failed) main->ExecuteStartUp(Refusal.empty() ? Args : std::vector<std::string>());
    // When the start-up has already ended the program, the refusal is not shown.
    if (!failed && !Refusal.empty() && !reentry::Terminating()) {
        headless::NoteFailure();
        MessageDlg(Refusal, TMsgDlgType::mtError);
    }
    // "#Exit" has ended the program by now: its code stays 0.
    if (!failed && !reentry::Terminating()) {
        if (headless::NoDisplay()) {
            code = headless::AnyFailure() ? 1 : 0;
            // Without a display there is no loop; the program is marked as ending, and the code
            // comes from the failures noted so far.
            reentry::SetTerminating(true);
        } else {
            App.exec();
        }
    }
    // The saves at close run on every path, even a failed start-up; a failed save turns the code
    // to 1.
    if (!main->SaveAtClose()) code = 1;
    main.reset();
    // The handler is cleared only after the main form is freed, so exceptions raised while it is
    // destroyed are still shown.
    app::SetExceptionHandler(nullptr);
    return code;
}

}  // namespace startup
