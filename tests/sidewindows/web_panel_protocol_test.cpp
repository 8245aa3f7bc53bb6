// SPDX-License-Identifier: GPL-3.0-or-later
// The lines between the main window and the panel's browser: each message's bytes on the wire,
// every message read back as it was written, lines that are no message refused, and a stream
// cut into lines however its bytes arrive.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include <QByteArray>
#include <QList>
#include <QString>

#include "sidewindows/web_panel_protocol.h"

namespace quillom::panel_protocol {
namespace {

// Both programs read what the other writes: the bytes themselves are the agreement.
TEST(WebPanelProtocol, EachMessageIsItsLineOnTheWire) {
    EXPECT_EQ(Line(Load{QStringLiteral("https://quillom.example/panel/")}),
              "load https://quillom.example/panel/\n");
    EXPECT_EQ(Line(Load{QString::fromUtf8("https://例子.example/面板")}),
              QByteArray("load https://") + "例子.example/面板" + "\n");
    EXPECT_EQ(Line(Show{123456789, 265, 553}), "show 123456789 265 553\n");
    EXPECT_EQ(Line(Checked{true}), "checked 1\n");
    EXPECT_EQ(Line(Checked{false}), "checked 0\n");
    EXPECT_EQ(Line(Shown{}), "shown\n");
    EXPECT_EQ(Line(Ended{}), "ended\n");
}

// `message` as written, read back by the side it is for; the other side takes it for none.
template <typename Message, typename Read, typename ReadByOther>
void ExpectReadBack(const Message& message, Read read, ReadByOther read_by_other) {
    const QByteArray line = Line(message);
    SCOPED_TRACE(line.toStdString());
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(read(line.chopped(1)), message);
    EXPECT_EQ(read_by_other(line.chopped(1)), std::nullopt) << "read by the wrong side";
}

TEST(WebPanelProtocol, WhatOneSideWritesTheOtherReadsBack) {
    const ToBrowser to_browser[] = {
        Load{QStringLiteral("https://quillom.example/panel/?a=1&b=%20#top")},
        Load{QString::fromUtf8("http://127.0.0.1:8080/面板")},
        Show{0, 1, 1},
        Show{ULLONG_MAX, INT_MAX, INT_MAX},
    };
    for (const ToBrowser& message : to_browser) {
        ExpectReadBack(message, ReadToBrowser, ReadToMainWindow);
    }
    for (const ToMainWindow& message : {ToMainWindow(Checked{true}), ToMainWindow(Checked{false}),
                                        ToMainWindow(Shown{}), ToMainWindow(Ended{})}) {
        ExpectReadBack(message, ReadToMainWindow, ReadToBrowser);
    }
}

// The browser takes its words apart at spaces, however many stand between them.
TEST(WebPanelProtocol, TheBrowserReadsWordsBetweenAnySpaces) {
    EXPECT_EQ(ReadToBrowser("  load   https://a.example/  "),
              ToBrowser(Load{QStringLiteral("https://a.example/")}));
    EXPECT_EQ(ReadToBrowser("show 7  300 553 "), ToBrowser(Show{7, 300, 553}));
}

TEST(WebPanelProtocol, TheBrowserRefusesWhatIsNoMessage) {
    const char* const lines[] = {
        "",
        " ",
        "load",                          // no address
        "load https://a.example/ extra", // a word too many
        "LOAD https://a.example/",       // words are lower case
        "lode https://a.example/",
        "show 7 300",                    // a number short
        "show 7 300 553 1",              // a number too many
        "show x 300 553",                // not a number
        "show 7 300.5 553",              // not a whole number
        "show 7 0 553",                  // an empty view
        "show 7 300 -1",                 // a negative size
        "show 7 2147483648 553",         // wider than an int
        "show 18446744073709551616 1 1", // a window id beyond 64 bits
        "checked 1",                     // a message from the browser, not to it
        "show\t7 300 553",               // only spaces part the words
    };
    for (const char* line : lines) {
        EXPECT_EQ(ReadToBrowser(line), std::nullopt) << '"' << line << '"';
    }
}

// The main window reads only the lines exactly as the browser writes them.
TEST(WebPanelProtocol, TheMainWindowRefusesWhatIsNoMessage) {
    const char* const lines[] = {
        "",
        "checked",
        "checked 2",
        "checked 1 ",
        "checked  1",
        " shown",
        "shown\r",
        "Shown",
        "shown 1",
        "ended now",
        "checked 01",
        "load https://a.example/",
        "show 7 300 553",
    };
    for (const char* line : lines) {
        EXPECT_EQ(ReadToMainWindow(line), std::nullopt) << '"' << line << '"';
    }
}

TEST(WebPanelLineReader, CutsTheStreamIntoLinesHoweverItArrives) {
    LineReader reader(4096);
    EXPECT_EQ(reader.Take("chec"), QList<QByteArray>());
    EXPECT_EQ(reader.Take("ked 1\nsho"), QList<QByteArray>{"checked 1"});
    EXPECT_EQ(reader.Take("wn\n\nended\n"), (QList<QByteArray>{"shown", "", "ended"}));
    EXPECT_EQ(reader.Take(""), QList<QByteArray>());

    // A new stream starts without what the old one left unfinished.
    EXPECT_EQ(reader.Take("show"), QList<QByteArray>());
    reader.Clear();
    EXPECT_EQ(reader.Take("n\n"), QList<QByteArray>{"n"});
}

TEST(WebPanelLineReader, DropsALineThatGrowsLongerThanAnyMessage) {
    LineReader reader(8);
    // As long as the longest message: kept until its end comes.
    EXPECT_EQ(reader.Take("12345678"), QList<QByteArray>());
    EXPECT_EQ(reader.Take("\n"), QList<QByteArray>{"12345678"});
    // Longer and still unfinished: what came of it is gone, and its rest is a line of its own.
    EXPECT_EQ(reader.Take("123456789"), QList<QByteArray>());
    EXPECT_EQ(reader.Take("ab\nshown\n"), (QList<QByteArray>{"ab", "shown"}));
    // Complete lines that arrive together are taken whatever their length.
    EXPECT_EQ(reader.Take("1234567890\nended\n"), (QList<QByteArray>{"1234567890", "ended"}));
}

} // namespace
} // namespace quillom::panel_protocol
