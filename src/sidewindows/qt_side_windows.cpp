// The side windows behind the main window's SideWindows seam: the help window FormInf and the
// web side panel WebB1.
#include "qt_side_windows.h"

#include <utility>

#include "sidewindows/form_inf.h"

namespace quillom {

QtSideWindows::QtSideWindows(SetWidthTwips set_width_twips, QString address)
    : set_width_twips_(std::move(set_width_twips)), address_(std::move(address)) {}

QString QtSideWindows::LoadWebPanel(QWidget& main_window) {
    if (const QString reason = WebEngineCannotStart(); !reason.isEmpty()) {
        return reason;
    }
    // The panel and its reveal live with the main window; the width setter is copied in, so
    // this object need not outlive them.
    WebPanel::SetOuterWidth set_width;
    if (set_width_twips_) {
        set_width = [set_width_twips = set_width_twips_, window = &main_window](int twips) {
            set_width_twips(*window, twips);
        };
    }
    panel_ = new WebPanel(&main_window, std::move(set_width));
    return panel_->Navigate(address_);
}

void QtSideWindows::ShowHelp(QWidget& main_window) {
    ShowFormInf(&main_window);
}

} // namespace quillom
