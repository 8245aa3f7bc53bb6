// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of both windows fits its control, in the font the program draws it in and in
// both languages: captions, options, labels, the status line's longest text, every key name in
// every key box, and the help text's words in its box; and no control is drawn over a text.
// With QUILLOM_SCREENSHOT_DIR set, both windows are saved there as PNGs, one per language.
#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "form_fixture.h"
#include "keys/virtual_keys.h"
#include "mainwindow/fonts.h"
#include "mainwindow/language.h"
#include "mainwindow/text_fit.h"
#include "mainwindow/texts.h"
#include "mainwindow/widgets.h"
#include "sidewindows/form_inf.h"

namespace quillom::test {
namespace {

std::string Describe(const QWidget& w, const QString& text) {
    const QFontInfo used(w.font());
    return (w.objectName() + QStringLiteral(" \"") + text + QStringLiteral("\" in ") +
            used.family() + QStringLiteral(" ") + QString::number(w.font().pointSizeF()) +
            QStringLiteral(" pt, room ") + QString::number(TextRoom(w).width()) +
            QStringLiteral("x") + QString::number(TextRoom(w).height()))
        .toStdString();
}

// The texts `w` shows now; nothing for a control without text.
QStringList ShownTexts(const QWidget& w) {
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        return {label->text()};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w)) {
        return {button->text()};
    }
    if (const auto* frame = qobject_cast<const FrameBox*>(&w)) {
        return {frame->Caption()};
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w)) {
        return {edit->text()};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }
    return {};
}

// The rectangles, in `w`'s coordinates, of the controls drawn over `w`: the siblings that come
// after it in its parent's children (Qt paints them later) and its own children, where shown.
// The binding prompt is left out: while it is open it lies over the controls on purpose.
std::vector<std::pair<const QWidget*, QRect>> DrawnOverText(const QWidget& w) {
    std::vector<std::pair<const QWidget*, QRect>> over;
    auto add = [&over, &w](const QWidget* c, const QRect& r) {
        if (!c->isWindow() && c->isVisible() && c->objectName() != QLatin1String("Picture3") &&
            r.intersects(w.rect())) {
            over.emplace_back(c, r);
        }
    };
    if (const QWidget* parent = w.parentWidget(); parent != nullptr && !w.isWindow()) {
        bool above = false;
        for (const QObject* o : parent->children()) {
            if (const auto* c = qobject_cast<const QWidget*>(o); above && c != nullptr) {
                add(c, c->geometry().translated(-w.pos()));
            }
            above = above || o == &w;
        }
    }
    for (const QObject* o : w.children()) {
        if (const auto* c = qobject_cast<const QWidget*>(o)) {
            add(c, c->geometry());
        }
    }
    return over;
}

// No shown text of `window`'s controls lies under another control, or so close beside one
// that it reads as running into it.
void ExpectNoTextCovered(const QWidget& window) {
    for (const QWidget* w : window.findChildren<const QWidget*>()) {
        if (!w->isVisible()) {
            continue;
        }
        const auto over = DrawnOverText(*w);
        for (const QString& text : ShownTexts(*w)) {
            if (text.isEmpty()) {
                continue;
            }
            const QRect drawn = TextRect(*w, text, w->font());
            for (const auto& [control, r] : over) {
                EXPECT_FALSE(r.adjusted(-kTextClearance, 0, kTextClearance, 0).intersects(drawn))
                    << Describe(*w, text) << ", drawn at " << drawn.x() << "," << drawn.y() << " "
                    << drawn.width() << "x" << drawn.height() << ", lies under "
                    << control->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
                    << r.width() << "x" << r.height();
            }
        }
    }
}

// Saves `w` as NAME-LANGUAGE.png where QUILLOM_SCREENSHOT_DIR asks for it.
void SaveScreenshot(QWidget& w, const char* name, Language language) {
    const QByteArray dir = qgetenv("QUILLOM_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return;
    }
    const QString file =
        QStringLiteral("%1/%2-%3.png")
            .arg(QString::fromLocal8Bit(dir), QLatin1String(name),
                 language == Language::kEnglish ? QLatin1String("en") : QLatin1String("zh"));
    EXPECT_TRUE(w.grab().save(file)) << file.toStdString();
}

class TextFitTest : public FormTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override { ASSERT_TRUE(UseLanguage(GetParam())); }
    void TearDown() override { UseLanguage(Language::kChinese); }

    // Every control of the window with a text shows all of it, in the stand-in face the
    // program draws it in, and nothing is drawn over it.
    void ExpectEveryTextFits(const char* when) {
        SCOPED_TRACE(when);
        ExpectNoTextCovered(*form);
        for (QWidget* w : form->findChildren<QWidget*>()) {
            for (const QString& text : ShownTexts(*w)) {
                if (text.isEmpty()) {
                    continue;
                }
                EXPECT_TRUE(TextFits(*w, text, w->font())) << Describe(*w, text);
            }
        }
    }
};

TEST_P(TextFitTest, TheWindowsFontsAreTheInstalledStandIns) {
    Start();
#if defined(Q_OS_LINUX)
    // fontconfig finds the families the package installs: these are what the texts are
    // measured in below. (Windows has the design's own faces.)
    EXPECT_EQ(QFontInfo(Get<QLabel>("Label3")->font()).family(),
              QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QFontInfo(Get<QLabel>("Label9")->font()).family(), QStringLiteral("AR PL UMing CN"));
#endif
    // The translation is the one asked for.
    const bool english = GetParam() == Language::kEnglish;
    EXPECT_EQ(Get<QAbstractButton>("CommandSave")->text(),
              english ? QStringLiteral("Save") : QString::fromUtf8("保存设置"));
    EXPECT_EQ(WindowKeyName(kVkSpace),
              english ? QStringLiteral("Space") : QString::fromUtf8("SPACEBAR键"));
}

TEST_P(TextFitTest, EveryCaptionAndEveryLaterTextFits) {
    host.PlugPad(3, RestingPadReading());
    Start();
    ExpectEveryTextFits("at start");
    SaveScreenshot(*form, "mainwindow", GetParam());

    Get<QRadioButton>("Option2")->click();
    form->OpenBindingPrompt(1);
    ExpectEveryTextFits("right stick moves, left-click prompt open");
    form->OpenBindingPrompt(2);
    ExpectEveryTextFits("right-click prompt open");
    form->CloseBindingPrompt();

    state.MouseLocked = true;
    form->FieldChanged(FieldMember(&MapperState::MouseLocked));
    ExpectEveryTextFits("mouse locked");
    state.MouseLocked = false;
    form->FieldChanged(FieldMember(&MapperState::MouseLocked));
    ExpectEveryTextFits("mouse free");

    // The status line's longest text: the warning in front of the forced-on state.
    state.AnalogMode = false;
    Get<QAbstractButton>("CheckMouseHide")->click();
    form->RunGameDetection();
    ExpectEveryTextFits("sticks not live, mapping forced on");

    // The mouse-button buttons name the highest pad button.
    Get<QAbstractButton>("Command1")->setText(PadButtonText(kPadButtons));
    ExpectEveryTextFits("button 32 on the left click");
}

TEST_P(TextFitTest, EveryKeyNameFitsEveryKeyBox) {
    Start();
    const QStringList names = AllWindowKeyNames();
    ASSERT_GT(names.size(), 90);
    for (KeyBox* box : form->findChildren<KeyBox*>()) {
        for (const QString& name : names) {
            box->ShowKeyName(name);
            EXPECT_TRUE(TextFits(*box, name, box->font())) << Describe(*box, name);
        }
    }
}

TEST_P(TextFitTest, CommonKeyNamesKeepAReadableSizeInTheGrid) {
    Start();
    auto* box = Get<KeyBox>("TextK(3)");
    const double design = box->font().pointSizeF();
    const bool english = GetParam() == Language::kEnglish;
    // English names of letters, digits and the usual keys fit at the design size; the longer
    // Chinese ones give a little, but stay at 7 points or more.
    for (int32_t code :
         {int32_t(kVkA), int32_t(kVk0 + 1), kVkSpace, kVkMenu, kVkShift, kVkEscape}) {
        box->ShowKeyName(WindowKeyName(code));
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_GE(box->font().pointSizeF(), english ? design : 7.0);
    }
}

TEST_P(TextFitTest, HelpTextWrapsWithoutCuttingAWord) {
    const bool english = GetParam() == Language::kEnglish;
    FormInf help(nullptr);
    help.show();
    ExpectNoTextCovered(help);
    // The one control beside the text and the picture shows its caption whole.
    const QPushButton* copy = help.CopyDiagnostics();
    EXPECT_TRUE(TextFits(*copy, copy->text(), copy->font())) << Describe(*copy, copy->text());
    EXPECT_EQ(copy->text(),
              english ? QStringLiteral("Copy diagnostics") : QString::fromUtf8("复制诊断信息"));
    SaveScreenshot(help, "help", GetParam());
    auto* text = help.findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(text, nullptr);
    const QFontMetrics fm(text->font());
    const int room = text->viewport()->width() - 2 * int(text->document()->documentMargin());
    for (const QString& word : text->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")),
                                                         Qt::SkipEmptyParts)) {
        // Chinese wraps between any two characters; an English word only at its ends.
        const bool breaks_anywhere =
            std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
        if (!breaks_anywhere) {
            EXPECT_LE(fm.horizontalAdvance(word), room) << word.toStdString();
        }
    }
    EXPECT_EQ(help.windowTitle(),
              english ? QStringLiteral("Controls") : QString::fromUtf8("快捷键说明"));
    EXPECT_EQ(text->toPlainText().startsWith(QStringLiteral("1. In Diablo III")), english);

    // The pad picture's callouts are drawn into it: each language shows a picture of its own.
    auto* image = help.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    auto rgb = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
    const QImage shown = rgb(image->pixmap().toImage());
    const QImage chinese = rgb(QImage(QStringLiteral(":/quillom/sidewindows/pad_picture.png")));
    const QImage in_english =
        rgb(QImage(QStringLiteral(":/quillom/sidewindows/pad_picture_en.png")));
    ASSERT_EQ(in_english.size(), QSize(644, 515));
    ASSERT_NE(chinese, in_english);
    EXPECT_TRUE(shown == (english ? in_english : chinese));
}

TEST(Language, EnglishOnlyWhereTheDesktopsFirstLanguageIsEnglish) {
    struct Case {
        QStringList ui_languages;
        Language expected;
    };
    const Case cases[] = {
        {{QStringLiteral("en-US"), QStringLiteral("zh-CN")}, Language::kEnglish},
        {{QStringLiteral("en")}, Language::kEnglish},
        {{QStringLiteral("en_GB")}, Language::kEnglish},
        {{QStringLiteral("EN-us")}, Language::kEnglish},
        {{QStringLiteral("zh-CN"), QStringLiteral("en-US")}, Language::kChinese},
        {{QStringLiteral("zh-Hant-TW")}, Language::kChinese},
        {{QStringLiteral("C")}, Language::kChinese},
        {{QStringLiteral("de-DE"), QStringLiteral("en-US")}, Language::kChinese},
        {{QStringLiteral("eng")}, Language::kChinese},
        {{}, Language::kChinese},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LanguageForUi(c.ui_languages), c.expected)
            << c.ui_languages.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(LanguageNamed("en"), Language::kEnglish);
    EXPECT_EQ(LanguageNamed("zh"), Language::kChinese);
    EXPECT_EQ(LanguageNamed("fr"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TextFitTest,
                         ::testing::Values(Language::kChinese, Language::kEnglish),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return info.param == Language::kEnglish ? std::string("English")
                                                                     : std::string("Chinese");
                         });

} // namespace
} // namespace quillom::test
