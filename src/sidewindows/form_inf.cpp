// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: how to set up the game and the pad, and a picture of the default controls.
#include "form_inf.h"

#include <algorithm>
#include <array>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QMoveEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "mainwindow/fonts.h"

namespace quillom {

namespace {

// The help texts, character for character: ASCII digits, letters, "+" and the full stops after
// the leading numbers; curly quotation marks (text 2 really has a closing one before and an
// opening one after its quoted words); the blank before "。" in text 1; full-width punctuation
// everywhere else. The file is UTF-8 and compiled as such. They are shown translated where a
// translation is installed.
// clang-format off
constexpr std::array<const char*, 14> kHelpTexts = {
    QT_TRANSLATE_NOOP("quillom::FormInf", "1.请在暗黑3控制设置界面里，把“朝游标位置移动”的快捷键设置为“W” 。或把它和软件中“跟随鼠标键”设置成一样。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "2.如果进入游戏不能控制，请在视频设置里，把显示模式设置为：”窗口全屏“。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "3.请先按手柄上的“MODE”键或“ANALOG”键以打开手柄的摇杆。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "4.十字键控制移动模式下，左摇杆控制鼠标无死角。按住B9，按十字键是模拟对应的快捷键。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "5.远程英雄模式下，右摇杆自动攻击默认为原地左键攻击，要使用右键技能，必须按右键模拟键。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "6.所有按键均可自定义，在文本框中按键盘键就可以自定义。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "默认快捷键说明（不同手柄对应的位置不一样）："),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄方向键↓：切换鼠标锁定。解释：鼠标锁定时，方便控制攻击方向，鼠标解锁时可以全屏移动，方便管理物品技能。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+左摇杆：变更移动活动半径。（改变移动鼠标死区）"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+右摇杆：变更鼠标活动半径。同推动攻击距离滑块。（改变攻击方向死区）"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+按钮1：切换远程攻击模式。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+按钮2：切换十字键控制移动模式。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+按钮6：切换自动攻击。解释：自动攻击指当右摇杆有指向时，自动模拟按住鼠标右键攻击。"),
    QT_TRANSLATE_NOOP("quillom::FormInf", "手柄按钮9+按钮5：以当前鼠标位置设置为鼠标活动正中心。当视角改变时一定要重新设置中心。（非常重要）"),
};
// clang-format on

constexpr char kLineBreak[] = "\r\n";

QString Translated(const char* text) {
    return QCoreApplication::translate("quillom::FormInf", text);
}
// The picture's callouts are drawn into it, so each language has a picture of its own
// (tools/padpicture draws both): the translation names the one to show.
constexpr const char* kPadPicture =
    QT_TRANSLATE_NOOP("quillom::FormInf", ":/quillom/sidewindows/pad_picture.png");

} // namespace

QString BuildHelpText() {
    // The whole text is replaced on every build, so a window that is built again never shows
    // it twice.
    QString text = Translated(kHelpTexts[0]) + QLatin1String(kLineBreak);
    for (std::size_t i = 1; i + 1 < kHelpTexts.size(); ++i) {
        text += Translated(kHelpTexts[i]) + QLatin1String(kLineBreak);
    }
    text += Translated(kHelpTexts.back());
    return text;
}

FormInf::FormInf(QWidget* owner, Diagnostics diagnostics)
    // A tool window with a parent is owned by it: it stays above it, has no taskbar entry and
    // leaves the owner usable. Only the close box is asked for.
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      text1_(new QPlainTextEdit(this)), image1_(new QLabel(this)),
      copy_diagnostics_(new QPushButton(this)), diagnostics_(std::move(diagnostics)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("快捷键说明"));
    // The window's own font, "微软雅黑" or the installed face that stands in for it.
    InstallFontSubstitutes();
    setFont(YaHei(10.5, true));
    setFixedSize(kFormInfOuterWidth, kFormInfOuterHeight);

    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(8, 8, 641, 225);
    text1_->setReadOnly(true);
    text1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text1_->setPlainText(BuildHelpText());

    // The picture is larger than the room below the text; like the text box, it is clipped by
    // the window's edge, and the picture keeps its bottom and right margins plain for that.
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(16, 240, 644, 515);
    image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image1_->setPixmap(QPixmap(Translated(kPadPicture)));

    // In the picture's empty top right corner, right of its top callouts and below the text:
    // what a player attaches to a report, a click away.
    copy_diagnostics_->setObjectName(QStringLiteral("CommandDiagnose"));
    copy_diagnostics_->setGeometry(488, 246, 150, 26);
    copy_diagnostics_->setFont(YaHei(9, false));
    copy_diagnostics_->setText(tr("复制诊断信息"));
    copy_diagnostics_->setEnabled(bool(diagnostics_));
    copy_diagnostics_->raise();
    // One run at a time: the button waits, disabled, until the run answers (or says why it
    // could not run). The answer of a run the window did not live to see still reaches the
    // clipboard.
    connect(copy_diagnostics_, &QPushButton::clicked, this, [this] {
        if (!diagnostics_ || !copy_diagnostics_->isEnabled()) {
            return;
        }
        copy_diagnostics_->setEnabled(false);
        diagnostics_([button = QPointer<QPushButton>(copy_diagnostics_)](const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            if (button != nullptr) {
                button->setEnabled(true);
            }
        });
    });
}

void FormInf::PlaceOverOwner() {
    const QSize margins = frameGeometry().size() - size();
    placed_frame_margins_ = margins;
    setFixedSize(kFormInfOuterWidth - margins.width(), kFormInfOuterHeight - margins.height());

    QWidget* owner = parentWidget();
    if (owner == nullptr) {
        return;
    }
    const QRect owner_frame = owner->window()->frameGeometry();
    int left = owner_frame.x() + (owner_frame.width() - kFormInfOuterWidth) / 2;
    int top = owner_frame.y() + (owner_frame.height() - kFormInfOuterHeight) / 2;
    // The help window is taller than the main window; near a screen edge, centring would put
    // its title bar out of reach, so it is kept on the owner's screen, top edge first.
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        left = std::max(room.left(), std::min(left, room.x() + room.width() - kFormInfOuterWidth));
        top = std::max(room.top(), std::min(top, room.y() + room.height() - kFormInfOuterHeight));
    }
    move(left, top);
}

void FormInf::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        PlaceOverOwner();
    }
    QWidget::showEvent(event);
}

void FormInf::moveEvent(QMoveEvent* event) {
    // On X11 the window manager reports the frame only after the window is mapped; once it
    // is known, the outer size and the centring are made good.
    if (isVisible() && frameGeometry().size() - size() != placed_frame_margins_) {
        PlaceOverOwner();
    }
    QWidget::moveEvent(event);
}

FormInf* ShowFormInf(QWidget* owner, const Diagnostics& diagnostics) {
    if (owner == nullptr) {
        return nullptr;
    }
    // The owner's help window is its FormInf child that is not closed; a closed one only
    // waits for its deletion.
    const QList<FormInf*> forms = owner->findChildren<FormInf*>(Qt::FindDirectChildrenOnly);
    for (FormInf* form : forms) {
        if (!form->isHidden()) {
            form->raise();
            form->activateWindow();
            return form;
        }
    }
    auto* form = new FormInf(owner, diagnostics);
    form->show();
    form->activateWindow();
    return form;
}

} // namespace quillom
