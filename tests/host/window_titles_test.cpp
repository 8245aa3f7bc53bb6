// SPDX-License-Identifier: GPL-3.0-or-later
// The foreground title the host reads, against a real X server (a private Xvfb) on which the
// test plays the window manager's part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "linux_host_fixture.h"
#include "x_witness.h"

namespace quillom {
namespace {

// Checks the title the host reports against windows and properties that the test sets up through a
// second X connection, the witness. Each helper changes one thing on the server and ends with an
// XSync, so the change is in force before the next ForegroundTitle call reads it over the host's
// side. The tests cover the order of sources (the active window named on the root, then the focus
// window and its parents), the encodings of a title, and window ids that no longer exist.
constexpr const char* kGameTitle = "暗黑破壞神III";

class LinuxHostTitle : public test::LinuxHostTest {
protected:
    LinuxHostTitle() {
        Display* d = witness_.display();
        net_active_window_ = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        net_wm_name_ = XInternAtom(d, "_NET_WM_NAME", False);
        utf8_string_ = XInternAtom(d, "UTF8_STRING", False);
    }
    ~LinuxHostTitle() override {
        Display* d = witness_.display();
        // This property sits on the root window, so destroying the test's windows would leave it
        // behind, naming a dead id for whatever reads it next.
        XDeleteProperty(d, witness_.root(), net_active_window_);
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        for (Window w : windows_) {
            XDestroyWindow(d, w);
        }
        XSync(d, False);
    }

    Window MakeWindow(Window parent = None) {
        Display* d = witness_.display();
        const Window w = XCreateSimpleWindow(d, parent == None ? witness_.root() : parent, 10, 10,
                                             100, 100, 0, 0, 0);
        // The window must be viewable before it can take the input focus; the server answers
        // XSetInputFocus on an unmapped one with BadMatch.
        XMapWindow(d, w);
        XSync(d, False);
        // Only top-level windows are recorded: a child is destroyed along with its parent, and
        // destroying it again would be a BadWindow error.
        if (parent == None) {
            windows_.push_back(w);
        }
        return w;
    }
    void SetNetWmName(Window w, const std::string& title) {
        // The length is passed explicitly, so a NUL inside the title reaches the property instead
        // of cutting it short.
        XChangeProperty(witness_.display(), w, net_wm_name_, utf8_string_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XSync(witness_.display(), False);
    }
    void SetWmName(Window w, const std::string& latin1) {
        XChangeProperty(witness_.display(), w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
        XSync(witness_.display(), False);
    }
    // WM_NAME as a text list in COMPOUND_TEXT, the encoding older toolkits set a title in.
    void SetWmNameList(Window w, std::vector<const char*> items) {
        XTextProperty prop{};
        ASSERT_EQ(Xutf8TextListToTextProperty(witness_.display(), const_cast<char**>(items.data()),
                                              int(items.size()), XCompoundTextStyle, &prop),
                  Success);
        XSetWMName(witness_.display(), w, &prop);
        // Xlib allocated the converted text, and XSetWMName has already copied it into its
        // request.
        XFree(prop.value);
        XSync(witness_.display(), False);
    }
    // Xvfb runs no window manager, so the test plays its part.
    void SetActive(Window w) {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so the id
        // must be held in one.
        const unsigned long id = w;
        XChangeProperty(witness_.display(), witness_.root(), net_active_window_, XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
        XSync(witness_.display(), False);
    }
    void Focus(Window w) {
        XSetInputFocus(witness_.display(), w, RevertToPointerRoot, CurrentTime);
        XSync(witness_.display(), False);
    }

    Atom net_active_window_ = None;
    Atom net_wm_name_ = None;
    Atom utf8_string_ = None;
    std::vector<Window> windows_;
};

TEST_F(LinuxHostTitle, ActiveWindowsTitleInUtf8) {
    EXPECT_EQ(host_->ForegroundTitle(), "");
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    SetWmName(game, "Diablo III"); // _NET_WM_NAME wins over the legacy name
    const Window other = MakeWindow();
    SetNetWmName(other, "Terminal");
    Focus(other); // the window manager's word comes first

    SetActive(game);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    SetActive(other);
    EXPECT_EQ(host_->ForegroundTitle(), "Terminal");

    const Window legacy = MakeWindow();
    SetWmName(legacy, "Caf\xe9"); // ISO 8859-1
    SetActive(legacy);
    EXPECT_EQ(host_->ForegroundTitle(), "Caf\xc3\xa9");

    // The focus is still on the window titled "Terminal", so the empty answer shows that an
    // untitled active window does not fall back to the focus.
    SetActive(MakeWindow()); // no title at all
    EXPECT_EQ(host_->ForegroundTitle(), "");
}

// A title ends at its first NUL whatever its encoding, as GetWindowText's does: in a text list
// the NUL parts the items, and the title is the first of them.
TEST_F(LinuxHostTitle, ATitleEndsAtItsFirstNulInEveryEncoding) {
    using namespace std::string_literals;
    enum class Set { kNetWmName, kWmName, kWmNameList };
    struct Case {
        Set set;
        std::vector<std::string> items; // NUL-parted in the property
        std::string title;
    };
    const Case cases[] = {
        {Set::kNetWmName, {kGameTitle, "Diablo III"}, kGameTitle},
        {Set::kNetWmName, {"", "Diablo III"}, ""},
        {Set::kWmName, {"Caf\xe9", "Diablo III"}, "Caf\xc3\xa9"},
        {Set::kWmNameList, {kGameTitle, "Diablo III"}, kGameTitle},
        {Set::kWmNameList, {"", "Diablo III"}, ""},
    };
    const Window game = MakeWindow();
    SetActive(game);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.set));
        // Both names go before each case, since a _NET_WM_NAME left from an earlier one would win
        // over the WM_NAME under test.
        XDeleteProperty(witness_.display(), game, net_wm_name_);
        XDeleteProperty(witness_.display(), game, XA_WM_NAME);
        // The s suffix keeps the NUL, where a plain "\0" would append nothing: "Caf\xe9" and
        // "Diablo III" join to 4 + 1 + 10 = 15 bytes.
        const std::string joined = c.items[0] + "\0"s + c.items[1];
        switch (c.set) {
        case Set::kNetWmName:
            SetNetWmName(game, joined);
            break;
        case Set::kWmName:
            SetWmName(game, joined);
            break;
        case Set::kWmNameList:
            // The items go in separately because the conversion puts the NUL between them itself.
            SetWmNameList(game, {c.items[0].c_str(), c.items[1].c_str()});
            break;
        }
        EXPECT_EQ(host_->ForegroundTitle(), c.title);
    }
}

TEST_F(LinuxHostTitle, WithoutAWindowManagerTheFocusWindowAndItsParents) {
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    // The inner window has no title of its own, so the expected one can only come from its parent.
    const Window inner = MakeWindow(game);
    Focus(inner);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    Focus(game);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    // PointerRoot and None are special focus values, not windows, so there is no title to look up.
    Focus(PointerRoot);
    EXPECT_EQ(host_->ForegroundTitle(), "");
    Focus(None);
    EXPECT_EQ(host_->ForegroundTitle(), "");
}

TEST_F(LinuxHostTitle, AnActiveWindowThatIsGoneFallsBackWithoutKillingTheProcess) {
    // Made without MakeWindow, so that the destructor does not destroy it a second time.
    const Window gone =
        XCreateSimpleWindow(witness_.display(), witness_.root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(witness_.display(), gone);
    const Window game = MakeWindow();
    SetNetWmName(game, kGameTitle);
    Focus(game);
    SetActive(gone);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    SetActive(0x1FFFFFFF);
    EXPECT_EQ(host_->ForegroundTitle(), kGameTitle);
    // The host still works after the errors.
    host_->keybd_event(65, 0, 0, 0);
    EXPECT_TRUE(witness_.KeyDown(38));
    // Lets go of the key so that it does not stay down on the server after the test.
    host_->keybd_event(65, 0, kKeyEventKeyUp, 0);
}

} // namespace
} // namespace quillom
