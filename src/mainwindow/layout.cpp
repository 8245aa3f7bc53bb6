// SPDX-License-Identifier: GPL-3.0-or-later
// The window as designed: every control with its name, place, size, caption, font and colour.
// Elements 0 and 1 of the grid arrays exist here; start-up adds the other thirty.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <utility>
#include <vector>

#include "mainwindow/bindings.h"
#include "mainwindow/fonts.h"
#include "mainwindow/main_form.h"
#include "mainwindow/session_watch.h"
#include "mainwindow/side_windows.h"
#include "mainwindow/stick_preview.h"
#include "mainwindow/text_fit.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"

namespace quillom {

namespace {

const QColor kFrameGrey(224, 224, 224);
const QColor kLampGrey(192, 192, 192);
const QColor kLineGrey(128, 128, 128);
const QColor kLightGrey(192, 192, 192);
const QColor kPromptYellow(255, 255, 192);

// Captions of buttons, check boxes, the frame and the field labels.
QFont CaptionFont() {
    return YaHei(10.5, true);
}
// The grid's button names and the status line.
QFont SmallBoldFont() {
    return YaHei(9, true);
}
// Everything else: the window's own font.
QFont WindowFont() {
    return YaHei(9, false);
}

// Places and sizes a control; `origin` is where (0, 0) of its container lies. The controls of
// the binding table take their names from it (ConnectHandlers).
template <typename W>
W* Place(W* w, int x, int y, int width, int height, QPoint origin = QPoint(0, 0)) {
    w->setGeometry(origin.x() + x, origin.y() + y, width, height);
    return w;
}

// Names, places and sizes a control that the binding table does not hold.
template <typename W>
W* Place(W* w, const QString& name, int x, int y, int width, int height,
         QPoint origin = QPoint(0, 0)) {
    w->setObjectName(name);
    return Place(w, x, y, width, height, origin);
}

QLabel* TransparentLabel(QWidget* parent, const QString& caption, const QFont& font) {
    auto* l = new QLabel(caption, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLabel* BorderedLabel(QWidget* parent, const QString& caption, const QFont& font) {
    auto* l = new BorderLabel(caption, parent);
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A label filled with the system's window colour (that of text boxes).
void FillWithWindowColour(QLabel* l) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    p.setColor(QPalette::WindowText, p.color(QPalette::Text));
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

QPushButton* Button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setFont(CaptionFont());
    b->setAutoDefault(false);
    return b;
}

QCheckBox* NewCheck(QWidget* parent, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setFont(CaptionFont());
    return c;
}

QRadioButton* Option(QWidget* parent, const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setFont(CaptionFont());
    return o;
}

KeyBox* NewKeyBox(QWidget* parent) {
    auto* k = new KeyBox(parent);
    k->setFont(WindowFont());
    // The boxes are small; the frame's own padding would hide most of a key's name.
    k->setTextMargins(0, 0, 0, 0);
    k->setContentsMargins(0, 0, 0, 0);
    return k;
}

QLineEdit* ValueBox(QWidget* parent, const char* text) {
    auto* t = new QLineEdit(U(text), parent);
    t->setFont(WindowFont());
    t->setReadOnly(true);
    return t;
}

// A bar at the design value 10, stepping by 1 and by `large_step`.
QScrollBar* NewBar(QWidget* parent, int minimum, int maximum, int large_step) {
    auto* b = new QScrollBar(Qt::Horizontal, parent);
    b->setRange(minimum, maximum);
    b->setSingleStep(1);
    b->setPageStep(large_step);
    b->setValue(10);
    return b;
}

// A bar over the range of the setting's field.
QScrollBar* NewBar(QWidget* parent, const StateField& setting, int large_step) {
    return NewBar(parent, setting.range->min, setting.range->max, large_step);
}

LineWidget* HLine(QWidget* parent, const char* name, int y, int x1, int x2, const QColor& c) {
    return Place(new LineWidget(parent, c), U(name), x1, y, x2 - x1 + 1, 1);
}

LineWidget* VLine(QWidget* parent, const char* name, int x, int y1, int y2, const QColor& c) {
    return Place(new LineWidget(parent, c), U(name), x, y1, 1, y2 - y1 + 1);
}

ShapeWidget* PovLamp(QWidget* parent) {
    auto* s = new ShapeWidget(parent, ShapeWidget::Kind::RoundedRectangle, Qt::black);
    s->SetFillColour(kLampGrey);
    return s;
}

// The captions of the pad buttons 1 to 32, which the grid's labels and the two mouse-button
// buttons show.
QStringList PadButtonTexts() {
    QStringList texts;
    for (int n = 1; n <= kPadButtons; ++n) {
        texts << PadButtonText(n);
    }
    return texts;
}

// The texts a control shows later in its life besides the one it starts with.
using LaterTexts = std::vector<std::pair<const QWidget*, QStringList>>;

// Fits the font of every control of `form` that shows a text (key boxes fit themselves) to
// every text it will show: the one it has now and those `later` gives it.
void FitTexts(QWidget& form, const LaterTexts& later) {
    for (QWidget* w : form.findChildren<QWidget*>()) {
        if (qobject_cast<KeyBox*>(w) != nullptr || qobject_cast<Lamp*>(w) != nullptr) {
            continue;
        }
        QStringList texts;
        if (const auto it = std::find_if(later.begin(), later.end(),
                                         [w](const auto& entry) { return entry.first == w; });
            it != later.end()) {
            texts = it->second;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        } else if (auto* frame = qobject_cast<FrameBox*>(w)) {
            texts << frame->Caption();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            texts << edit->text();
        } else {
            continue;
        }
        FitFont(*w, texts);
    }
}

QString Element(const char* array, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(i);
}

} // namespace

void MainForm::BuildDesign() {
    setFont(WindowFont());
    BuildTopStrip();
    BuildGrid();
    BuildFrame();
    BuildPrompt();
    // The status line's longest text has the warning in front.
    LaterTexts later = {
        {stick_roles_label_, {StickRolesText(false), StickRolesText(true)}},
        {mouse_lock_label_, {LockCaptionText(), LockStateText(true), LockStateText(false)}},
        {status_line_,
         {SticksNotLiveText() + WaitingText(), SticksNotLiveText() + ForcedOnText(),
          SimulationOnText()}},
        {prompt_text_, {PromptText(1), PromptText(2)}},
        {left_click_button_, PadButtonTexts()},
        {right_click_button_, PadButtonTexts()},
    };
    for (const QLabel* label : button_labels_) {
        if (label != nullptr) {
            later.emplace_back(label, PadButtonTexts());
        }
    }
    FitTexts(*this, later);
    // The grid's caption is as wide as its text, in the font it was fitted to too.
    grid_caption_->resize(grid_caption_->fontMetrics().horizontalAdvance(grid_caption_->text()),
                          grid_caption_->height());
}

void MainForm::BuildTopStrip() {
    pad_list_caption_ = Place(
        TransparentLabel(this, QCoreApplication::translate("quillom::MainForm", "选择使用的手柄"),
                         CaptionFont()),
        "Label3", 8, 5, 161, 17);
    pad_list_ = Place(new QComboBox(this), "ComboJoy", 8, 24, 161, 20);
    pad_list_->setEditable(false);
    pad_list_->setFont(WindowFont());
    detect_pads_button_ =
        Place(Button(this, QCoreApplication::translate("quillom::MainForm", "重新检测")), 176, 16,
              73, 25);
    help_button_ = Place(Button(this, QCoreApplication::translate("quillom::MainForm", "使用说明")),
                         264, 16, 73, 25);
    // Sized to its text, like a label that grows with its caption.
    grid_caption_ = Place(
        TransparentLabel(this,
                         QCoreApplication::translate("quillom::MainForm",
                                                     "自定义手柄按键模拟键盘绑定  (Del键删除绑定)"),
                         CaptionFont()),
        "Label8", 360, 24, 293, 19);
    grid_caption_->resize(grid_caption_->fontMetrics().horizontalAdvance(grid_caption_->text()),
                          19);
}

void MainForm::BuildFrame() {
    move_attack_frame_ =
        Place(new FrameBox(QCoreApplication::translate("quillom::MainForm", "选择移动/攻击"), this),
              "Frame1", 8, 48, 337, 505);
    move_attack_frame_->setFont(CaptionFont());
    QPalette p = move_attack_frame_->palette();
    p.setColor(QPalette::Window, kFrameGrey);
    move_attack_frame_->setPalette(p);
    QWidget* f = move_attack_frame_;

    // Lines and shapes lie beneath the controls, so they come first.
    HLine(f, "Line1", 208, 0, 336, kLineGrey);
    VLine(f, "Line4", 160, 208, 360, kLightGrey);
    HLine(f, "Line5", 360, 0, 336, kLineGrey);
    HLine(f, "Line2", 392, 0, 336, kLineGrey);
    HLine(f, "Line6", 427, 0, 336, kLineGrey);

    left_stick_moves_option_ =
        Place(Option(f, QCoreApplication::translate("quillom::MainForm", "使用左边摇杆控制移动")),
              16, 24, 193, 17);
    right_stick_moves_option_ =
        Place(Option(f, QCoreApplication::translate("quillom::MainForm", "使用右边摇杆控制移动")),
              176, 24, 145, 17);
    left_stick_moves_option_->setChecked(true);
    left_stick_preview_ = Place(new StickPreview(f), "Picture1", 32, 48, 97, 97);
    right_stick_preview_ = Place(new StickPreview(f), "Picture2", 192, 48, 97, 97);
    swap_left_axes_box_ = Place(
        NewCheck(f, QCoreApplication::translate("quillom::MainForm", "轴互换")), 48, 152, 73, 17);
    swap_right_axes_box_ = Place(
        NewCheck(f, QCoreApplication::translate("quillom::MainForm", "轴互换")), 184, 152, 65, 17);
    swap_right_axes_box_->setToolTip(
        QCoreApplication::translate("quillom::MainForm", "当右摇杆左右上下颠倒时勾选"));
    extended_axis_box_ = Place(
        NewCheck(f, QCoreApplication::translate("quillom::MainForm", "扩展轴")), 256, 152, 65, 17);
    extended_axis_box_->setToolTip(
        QCoreApplication::translate("quillom::MainForm", "当右摇杆上下或者左右无效时勾选"));
    stick_roles_label_ =
        Place(BorderedLabel(f, StickRolesText(false), CaptionFont()), "Label4", 8, 176, 321, 25);

    // The D-pad: key boxes around a cross of lamps.
    dpad_up_key_box_ = Place(NewKeyBox(f), 64, 216, 25, 18);
    dpad_lamps_[1] = Place(PovLamp(f), "Shapepov(1)", 64, 240, 25, 26);
    dpad_lamps_[4] = Place(PovLamp(f), "Shapepov(4)", 40, 264, 26, 25);
    dpad_centre_ =
        Place(new ShapeWidget(f, ShapeWidget::Kind::Circle, kFrameGrey), "Shape3", 68, 268, 17, 17);
    dpad_centre_->SetFillColour(kLampGrey);
    dpad_lamps_[2] = Place(PovLamp(f), "Shapepov(2)", 87, 264, 26, 25);
    dpad_lamps_[3] = Place(PovLamp(f), "Shapepov(3)", 64, 287, 25, 26);
    dpad_left_key_box_ = Place(NewKeyBox(f), 8, 264, 25, 25);
    dpad_left_key_box_->setReadOnly(true);
    dpad_right_key_box_ = Place(NewKeyBox(f), 120, 264, 25, 25);
    mouse_lock_label_ =
        Place(BorderedLabel(f, LockCaptionText(), WindowFont()), "LabelMsST", 40, 317, 81, 17);
    mouse_lock_label_->setAlignment(Qt::AlignCenter);
    FillWithWindowColour(mouse_lock_label_);
    dpad_down_key_box_ = Place(NewKeyBox(f), 64, 317, 25, 18);
    dpad_down_key_box_->hide();
    dpad_moves_box_ =
        Place(NewCheck(f, QCoreApplication::translate("quillom::MainForm", "用十字键控制移动")), 8,
              335, 151, 19);

    follow_key_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "跟随鼠标键"),
                               CaptionFont()),
              "Label2", 168, 216, 70, 19);
    follow_key_box_ = Place(NewKeyBox(f), 240, 216, 33, 18);
    spare_key_box_ = Place(NewKeyBox(f), 128, 216, 23, 18);
    spare_key_box_->hide();
    left_click_button_ = Place(Button(f, PadButtonText(7)), 168, 240, 65, 25);
    left_click_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "模拟鼠标左键"),
                               CaptionFont()),
              "Label5", 240, 240, 84, 19);
    right_click_button_ = Place(Button(f, PadButtonText(8)), 168, 264, 65, 25);
    right_click_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "模拟鼠标右键"),
                               CaptionFont()),
              "Label6", 240, 264, 84, 19);
    ranged_mode_box_ =
        Place(NewCheck(f, QCoreApplication::translate("quillom::MainForm", "远程英雄模式")), 168,
              293, 121, 19);
    stick_auto_attack_box_ =
        Place(NewCheck(f, QCoreApplication::translate("quillom::MainForm", "摇杆自动攻击")), 168,
              315, 121, 19);
    stick_auto_attack_box_->setChecked(true);
    simulate_always_box_ =
        Place(NewCheck(f, QCoreApplication::translate("quillom::MainForm", "不进入游戏也模拟")),
              168, 336, 151, 19);

    // The three sliders with their value boxes.
    mouse_speed_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "鼠标速度"),
                               CaptionFont()),
              "Label1", 8, 368, 56, 19);
    mouse_speed_bar_ = Place(NewBar(f, FieldRow(&MapperState::MouseSpeed), 10), 72, 368, 201, 20);
    mouse_speed_value_ = Place(ValueBox(f, "10px"), "TextMsPeed", 280, 368, 33, 20);
    walk_radius_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "移动死区"),
                               CaptionFont()),
              "Label10", 8, 400, 56, 19);
    // The walk radius's bar starts with a design range of its own; it takes the setting's at the
    // first ShowProfile.
    walk_radius_bar_ = Place(NewBar(f, 10, 100, 20), 72, 400, 201, 20);
    walk_radius_value_ = Place(ValueBox(f, "10"), "TextWalkL", 280, 400, 33, 20);
    attack_percent_caption_ =
        Place(TransparentLabel(f, QCoreApplication::translate("quillom::MainForm", "攻击距离"),
                               CaptionFont()),
              "Label7", 8, 432, 56, 19);
    attack_percent_bar_ =
        Place(NewBar(f, FieldRow(&MapperState::AttackPercent), 20), 72, 432, 201, 20);
    attack_percent_value_ = Place(ValueBox(f, "10%"), "TextGjjl", 280, 432, 33, 20);

    status_line_ = Place(BorderedLabel(f, QString(), SmallBoldFont()), "LabelInf", 8, 456, 321, 39);
    status_line_->setWordWrap(true);
    // Its text turns red for the warning while its border stays as it is: the text takes a
    // colour role of its own.
    status_line_->setForegroundRole(QPalette::Text);
    SetTextColour(*status_line_, Qt::black);
}

QLabel* MainForm::NewButtonLabel(int i) {
    auto* l = TransparentLabel(this, QString(), SmallBoldFont());
    l->setObjectName(Element("LabKn", i));
    l->resize(49, 18);
    l->setText(PadButtonText(1));
    // The label's right end lies under its lamp: the name must end before it. Element 0 is
    // fitted with its lamp beside it (FitTexts); the others, made without theirs yet, take its
    // font, as they take its size.
    if (i > 0 && button_labels_[0] != nullptr) {
        l->setFont(button_labels_[0]->font());
    } else {
        FitFont(*l, PadButtonTexts());
    }
    l->hide();
    return l;
}

Lamp* MainForm::NewButtonLamp(int i) {
    auto* l = new Lamp(this);
    l->setObjectName(Element("LabKS", i));
    l->resize(17, 17);
    l->hide();
    return l;
}

KeyBox* MainForm::NewButtonKeyBox(int i) {
    auto* k = NewKeyBox(this);
    k->resize(41, 18);
    k->hide();
    BindControl(GridRow(ControlKind::kKeyBox), k, i);
    return k;
}

QCheckBox* MainForm::NewButtonAutoBox(int i) {
    auto* c = NewCheck(this, QCoreApplication::translate("quillom::MainForm", "自动"));
    c->resize(49, 17);
    FitFont(*c, {c->text()});
    c->hide();
    BindControl(GridRow(ControlKind::kCheckBox), c, i);
    return c;
}

void MainForm::BuildGrid() {
    grid_border_ = Place(new ShapeWidget(this, ShapeWidget::Kind::Rectangle, Qt::black), "Shape6",
                         360, 48, 361, 465);
    VLine(this, "Line3", 536, 48, 512, Qt::black);
    HLine(this, "Line7", 480, 360, 720, Qt::black);

    // Elements 0 and 1, the first line of the grid; start-up adds the rest below them.
    const int left_x[4] = {368, 408, 432, 480};
    const int right_x[4] = {552, 592, 616, 664};
    for (int i = 0; i < 2; ++i) {
        const int* x = i == 0 ? left_x : right_x;
        button_labels_[i] = NewButtonLabel(i);
        button_labels_[i]->setText(PadButtonText(i + 1));
        button_labels_[i]->move(x[0], 56);
        button_lamps_[i] = NewButtonLamp(i);
        button_lamps_[i]->move(x[1], 56);
        button_key_boxes_[i] = NewButtonKeyBox(i);
        button_key_boxes_[i]->move(x[2], 56);
        button_auto_boxes_[i] = NewButtonAutoBox(i);
        button_auto_boxes_[i]->move(x[3], 56);
        button_labels_[i]->show();
        button_lamps_[i]->show();
        button_key_boxes_[i]->show();
        button_auto_boxes_[i]->show();
    }

    trigger1_label_ =
        Place(TransparentLabel(this, QCoreApplication::translate("quillom::MainForm", "其他键1"),
                               SmallBoldFont()),
              "LabKn2", 368, 488, 49, 18);
    trigger1_lamp_ = Place(new Lamp(this), "LabKS2", 424, 488, 17, 17);
    trigger1_key_box_ = Place(NewKeyBox(this), 448, 488, 41, 18);
    trigger2_label_ =
        Place(TransparentLabel(this, QCoreApplication::translate("quillom::MainForm", "其他键2"),
                               SmallBoldFont()),
              "LabKn3", 560, 488, 49, 18);
    trigger2_lamp_ = Place(new Lamp(this), "LabKS3", 616, 488, 17, 17);
    trigger2_key_box_ = Place(NewKeyBox(this), 640, 488, 41, 18);
    clear_button_ =
        Place(Button(this, QCoreApplication::translate("quillom::MainForm", "清空自定设置")), 368,
              520, 105, 25);
    defaults_button_ =
        Place(Button(this, QCoreApplication::translate("quillom::MainForm", "恢复默认")), 512, 520,
              73, 25);
    save_button_ = Place(Button(this, QCoreApplication::translate("quillom::MainForm", "保存设置")),
                         632, 520, 73, 25);
}

void MainForm::BuildPrompt() {
    binding_prompt_ = Place(new QFrame(this), "Picture3", 728, 184, 625, 145);
    binding_prompt_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    binding_prompt_->setLineWidth(2);
    binding_prompt_->setAutoFillBackground(true);
    QPalette p = binding_prompt_->palette();
    p.setColor(QPalette::Window, kPromptYellow);
    binding_prompt_->setPalette(p);
    // Places inside the prompt count from the inside of its border.
    const QPoint inside = binding_prompt_->contentsRect().topLeft();
    prompt_close_mark_ = Place(new ClickLabel(U("×"), binding_prompt_), 603, 1, 17, 16, inside);
    prompt_close_mark_->setFont(SongTiCloseMark());
    prompt_close_mark_->setFrameStyle(QFrame::Box | QFrame::Plain);
    prompt_close_mark_->setLineWidth(1);
    prompt_close_mark_->setAlignment(Qt::AlignCenter);
    FillWithWindowColour(prompt_close_mark_);
    prompt_text_ = Place(new QLabel(binding_prompt_), "LabelTs", 104, 56, 369, 25, inside);
    prompt_text_->setFont(YaHei(12, true));
    prompt_text_->setAlignment(Qt::AlignCenter);
    binding_prompt_->hide();
}

void MainForm::ConnectHandlers() {
    // The binding table names its controls and connects their handlers; the grid's elements
    // get theirs as they are made.
    for (const Binding& row : Bindings()) {
        if (!row.IsGrid()) {
            BindControl(row, BoundControl(row, 0), 0);
        }
    }
    connect(pad_list_, &QComboBox::activated, this, [this](int index) {
        const WatchedCommand watched(
            watch_, [index] { return "select ComboJoy " + std::to_string(index); });
        PickPad(index);
    });
}

} // namespace quillom
