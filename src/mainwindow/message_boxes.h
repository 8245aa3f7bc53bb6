// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's message boxes. Every box goes through this interface, so that tests and
// the replay tool answer them without a modal dialog.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace quillom {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // A box with `text` and an OK button; returns once it is dismissed.
    virtual void ShowOk(const QString& text) = 0;

    // A box with `text` and the buttons Yes and No, no icon, Yes the default. True for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
};

// Real modal boxes, owned by `parent`.
class QtMessageBoxes final : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent) : parent_(parent) {}
    void ShowOk(const QString& text) override;
    bool AskYesNo(const QString& text) override;

    // The same box as ShowOk's, modal to its window only, but returns at once: the event loop
    // goes on while the box waits for its answer; `answered` runs once it is dismissed.
    void OpenOk(const QString& text, std::function<void()> answered);

private:
    QWidget* parent_;
};

// Boxes answered without showing anything, for tests and the replay tool: each text is kept,
// and told to `told` where it is set; the question gets `answer_yes`.
class AnsweredMessageBoxes final : public MessageBoxes {
public:
    enum class Kind { Ok, YesNo };

    void ShowOk(const QString& text) override {
        shown.push_back(text);
        if (told) {
            told(Kind::Ok, text);
        }
    }
    bool AskYesNo(const QString& text) override {
        asked.push_back(text);
        if (told) {
            told(Kind::YesNo, text);
        }
        return answer_yes;
    }

    std::vector<QString> shown;
    std::vector<QString> asked;
    bool answer_yes = true;
    std::function<void(Kind kind, const QString& text)> told;
};

} // namespace quillom
