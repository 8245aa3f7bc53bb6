// The program put together: the window with its side windows and the profile in its place, and
// the end however it comes.
#include "app/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <filesystem>
#include <iostream>
#include <string>

#include "mainwindow/main_form.h"
#include "mainwindow/side_windows.h"
#if defined(QUILLOM_WITH_SIDE_WINDOWS)
#include "sidewindows/qt_side_windows.h"
#endif

namespace quillom {

namespace {

// The folder is joined as UTF-8 text and handed over as UTF-8, so a folder named in any script
// (a player's "D:\游戏\...") keeps its name on Windows too, where a plain std::string would
// pass through the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::unique_ptr<SideWindows> MakeSideWindows(bool wanted) {
#if defined(QUILLOM_WITH_SIDE_WINDOWS)
    if (wanted) {
        return std::make_unique<QtSideWindows>();
    }
#else
    (void)wanted;
#endif
    return std::make_unique<NoSideWindows>();
}

} // namespace

Program::Program(MapperState& state, RecordedHost& host, const ProfileLocation& profile,
                 const ProgramOptions& options)
    : side_windows_(MakeSideWindows(options.side_windows)) {
    MainForm::Setup setup{state, host, PathFromUtf8(profile.path), side_windows_.get()};
    setup.message_boxes = options.message_boxes;
    setup.timers_run = options.timers_run;
    setup.create_profile_folder = profile.create_folder;
    // On a screen the stick drawings need not paint more often than it shows a frame; a
    // window whose timers are driven by hand is looked at after every tick.
    setup.stick_frame_ms = options.timers_run ? MainForm::kDisplayFrameMs : 0;
    window_ = std::make_unique<MainForm>(setup);
    // A profile named on the command line is one of several a player keeps: the title says
    // which one this window edits and saves.
    if (profile.chosen) {
        window_->setWindowTitle(window_->windowTitle() + QStringLiteral(" - ") +
                                QDir::toNativeSeparators(QString::fromStdString(profile.path)));
    }
}

void Program::BringToFront() {
    MainForm& window = *window_;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

Program::~Program() {
    // The window goes before the side windows its panel reaches.
    window_.reset();
}

void Program::EndWith(QCoreApplication& app) {
    MainForm* window = window_.get();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window, &MainForm::EndProgram);
    // The end leaves at once; quit() would first try to close the windows, asking again.
    QObject::connect(
        window, &MainForm::ProgramEnded, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QObject::connect(window, &MainForm::EndedUnsaved, &app, [this](const QString& text) {
        std::cerr << text.toLocal8Bit().toStdString() << std::endl;
        exit_status_ = kUnsavedExitStatus;
    });
}

} // namespace quillom
