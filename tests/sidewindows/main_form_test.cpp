// SPDX-License-Identifier: GPL-3.0-or-later
// The side windows in the real main window: "使用说明" opens the help window over it, and the
// start-up loads the web panel, which widens the window when its page carries the marker or
// reports, in a message box, an address it cannot load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "chromium_in_tests.h"
#include "engine/mapper_state.h"
#include "host/recorded_host.h"
#include "host/sim/sim_host.h"
#include "loopback_server.h"
#include "mainwindow/main_form.h"
#include "mainwindow/message_boxes.h"
#include "offscreen_app.h"
#include "sidewindows/form_inf.h"
#include "sidewindows/qt_side_windows.h"

namespace quillom {
namespace {

// The main window as the program builds it: the side windows with MainForm's own width rule.
class MainFormSideWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        server_.Serve(
            QStringLiteral("/marker"),
            "<!DOCTYPE html><html><body>"
            "<input type=\"hidden\" id=\"Rokmark\" value=\"Vantrel:Show\"></body></html>");
        server_.Serve(QStringLiteral("/plain"), "<!DOCTYPE html><html><body>plain</body></html>");
        host_.SetClip(Rect{0, 0, 1920, 1080});
    }

    void TearDown() override {
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Start(const QString& address) {
        side_windows_ =
            std::make_unique<QtSideWindows>(address, QStringLiteral(QUILLOM_PANEL_BROWSER));
        const std::filesystem::path profile =
            std::filesystem::path(dir_.path().toStdString()) / "TheSets.txt";
        form_ = std::make_unique<MainForm>(
            MainForm::Setup{state_, output_, profile, side_windows_.get(), &boxes_, false});
        form_->move(100, 150);
        form_->show();
    }

    // Runs the event loop (without pauses: Chromium's work comes as a stream of events) until
    // the panel's first reveal check has finished.
    bool WaitForCheck(QSignalSpy& checks) {
        QElapsedTimer clock;
        clock.start();
        while (checks.isEmpty() && !clock.hasExpired(20000)) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return !checks.isEmpty() && checks.first().at(0).toBool();
    }

    QWidget* WebB1() const { return form_->findChild<QWidget*>("WebB1"); }

    test::LoopbackServer server_;
    QTemporaryDir dir_;
    MapperState state_;
    SimHost host_;
    RecordedHost output_{host_};
    AnsweredMessageBoxes boxes_;
    std::unique_ptr<QtSideWindows> side_windows_;
    std::unique_ptr<MainForm> form_;
};

TEST_F(MainFormSideWindowsTest, MarkerPageWidensTheMainWindowAndShowsThePanel) {
    Start(server_.Url(QStringLiteral("/marker")));
    ASSERT_NE(side_windows_->Panel(), nullptr);
    ASSERT_EQ(WebB1(), side_windows_->Panel()->WebB1());
    EXPECT_EQ(form_->width(), 737) << "11050 twips until the page asks to be shown";
    EXPECT_FALSE(WebB1()->isVisible());

    QSignalSpy checks(side_windows_->Panel(), &WebPanel::RevealChecked);
    EXPECT_TRUE(WaitForCheck(checks));
    EXPECT_EQ(form_->width(), 1021);
    EXPECT_EQ(form_->height(), 556);
    EXPECT_TRUE(WebB1()->isVisible());
    EXPECT_EQ(WebB1()->geometry(), QRect(736, 5, 1021 - 736 - 3, 553));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainFormSideWindowsTest, PageWithoutTheMarkerLeavesTheWindowAsItIs) {
    Start(server_.Url(QStringLiteral("/plain")));
    QSignalSpy checks(side_windows_->Panel(), &WebPanel::RevealChecked);
    EXPECT_FALSE(WaitForCheck(checks));
    ASSERT_FALSE(checks.isEmpty());
    EXPECT_EQ(form_->width(), 737);
    EXPECT_FALSE(WebB1()->isVisible());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainFormSideWindowsTest, AddressThatCannotBeLoadedIsReportedAndStartUpGoesOn) {
    Start(QStringLiteral("http://[::1"));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_FALSE(boxes_.shown[0].isEmpty());
    EXPECT_FALSE(WebB1()->isVisible());
    // The later steps ran: the grid has all its entries and the defaults are shown.
    EXPECT_NE(form_->Control("TextK(31)"), nullptr);
    EXPECT_EQ(state_.LeftClickButton, 5);
}

#if defined(__linux__)
// As root with the browser's sandbox on, Chromium would end the whole program at its start:
// the panel is left out, with one message, and the window and its help window work on.
TEST_F(MainFormSideWindowsTest, AsRootWithTheSandboxOnThePanelIsLeftOut) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    Start(server_.Url(QStringLiteral("/marker")));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);

    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(side_windows_->Panel(), nullptr);
    EXPECT_EQ(WebB1(), nullptr);
    EXPECT_EQ(form_->width(), 737);
    QTest::mouseClick(form_->Control<QPushButton>("Command4"), Qt::LeftButton);
    EXPECT_EQ(form_->findChildren<FormInf*>().size(), 1);
}
#endif

TEST_F(MainFormSideWindowsTest, UsageButtonOpensOneHelpWindowOverTheMainWindow) {
    Start(server_.Url(QStringLiteral("/plain")));
    auto* command4 = form_->Control<QPushButton>("Command4");
    ASSERT_NE(command4, nullptr);
    QTest::mouseClick(command4, Qt::LeftButton);
    QTest::mouseClick(command4, Qt::LeftButton);

    const QList<FormInf*> forms = form_->findChildren<FormInf*>();
    ASSERT_EQ(forms.size(), 1);
    FormInf* help = forms.first();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Text1()->document()->blockCount(), 14);
    const QRect owner = form_->frameGeometry();
    const QRect frame = help->frameGeometry();
    EXPECT_EQ(frame.size(), QSize(656, 735));
    EXPECT_LE(std::abs((frame.left() - owner.left()) - (owner.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - owner.top()) - (owner.bottom() - frame.bottom())), 1);

    // The main window goes on working: its buttons answer while the help window is open.
    auto* restore = form_->Control<QPushButton>("CommandDef");
    ASSERT_NE(restore, nullptr);
    state_.LeftClickButton = 3;
    QTest::mouseClick(restore, Qt::LeftButton);
    EXPECT_EQ(state_.LeftClickButton, 5);
    EXPECT_TRUE(help->isVisible());
}

} // namespace
} // namespace quillom

int main(int argc, char** argv) {
    quillom::test::PrepareChromium();
    return quillom::test::RunWithOffscreenApplication(argc, argv);
}
