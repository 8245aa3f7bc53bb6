// The main window's message boxes. Every box goes through this interface, so that tests and
// the replay tool answer them without a modal dialog.
#pragma once

#include <QString>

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

private:
    QWidget* parent_;
};

} // namespace quillom
