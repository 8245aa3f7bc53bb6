// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading TheSets.txt. The field table's rows give each stored field's place in the
// file; from them one list of the 90 items in file order, with the line each ends, is made at
// compile time. The writer walks it to format the lines and the reader walks it item by item.
#include "profile/profile.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/numeric.h"
#include "profile/replace_file.h"

namespace quillom {
namespace {

constexpr std::size_t kProfileItems = 90;
constexpr std::string_view kTrue = "#TRUE#";
constexpr std::string_view kFalse = "#FALSE#";
constexpr std::string_view kLineEnd = "\r\n";

// The longest item the reader accepts, counted in bytes from the end of the previous item,
// blanks included. The writer's longest item is 11 bytes ("-2147483648"); 256 leaves room for
// hand edits. A longer item counts as unreadable and ends the reading at once, so a file of
// junk (or an endless stream) costs at most 90 such items of reading and memory.
constexpr std::size_t kMaxItemBytes = 256;

// One element of a stored field at its place in the file: the field table's row, the element
// (from 1), and whether the line ends after it.
struct FileItem {
    std::size_t row = 0;
    int32_t element = 0;
    bool ends_line = false;
};

// The stored fields' elements in file order, from the places their rows give.
constexpr std::array<FileItem, kProfileItems> FileOrder() {
    struct Placed {
        int32_t line = 0;
        int32_t item = 0;
        FileItem at;
    };
    std::array<Placed, kProfileItems> placed{};
    std::size_t n = 0;
    for (std::size_t r = 0; r < std::size(kStateFields); ++r) {
        const StateField& row = kStateFields[r];
        if (row.use != FieldUse::kProfile) {
            continue;
        }
        for (int32_t k = 1; k <= ElementCount(row.member); ++k) {
            const int32_t line = row.place.line + (IsArray(row.member) ? k - 1 : 0);
            placed[n++] = {line, row.place.item, {r, k, false}};
        }
    }
    // Insertion sort by line, then item: a few dozen elements, once, at compile time.
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0; --j) {
            const Placed& a = placed[j - 1];
            const Placed& b = placed[j];
            if (a.line < b.line || (a.line == b.line && a.item < b.item)) {
                break;
            }
            std::swap(placed[j - 1], placed[j]);
        }
    }
    std::array<FileItem, kProfileItems> order{};
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = placed[i].at;
        order[i].ends_line = i + 1 == n || placed[i + 1].line != placed[i].line;
    }
    // The places must fill the file: lines from 1 on without a gap, and on each line items
    // from 1 on without a gap or a repeat.
    if (n != kProfileItems) {
        throw "the stored fields do not fill the file";
    }
    int32_t line = 1;
    int32_t item = 1;
    for (std::size_t i = 0; i < n; ++i) {
        if (placed[i].line != line || placed[i].item != item) {
            throw "the places of the stored fields leave a gap or meet";
        }
        ++item;
        if (order[i].ends_line) {
            ++line;
            item = 1;
        }
    }
    return order;
}

constexpr std::array<FileItem, kProfileItems> kFileOrder = FileOrder();

// One item of the file: an integer or a flag field, and whether a line end follows it.
template <typename State> struct ProfileItem {
    using Integer = std::conditional_t<std::is_const_v<State>, const int32_t, int32_t>;
    using Flag = std::conditional_t<std::is_const_v<State>, const bool, bool>;
    Integer* integer = nullptr;
    Flag* flag = nullptr;
    bool ends_line = false;
};

// The stored fields' elements of `s` in file order.
template <typename State> std::array<ProfileItem<State>, kProfileItems> ProfileItems(State& s) {
    std::array<ProfileItem<State>, kProfileItems> items{};
    for (std::size_t i = 0; i < kProfileItems; ++i) {
        const FileItem& at = kFileOrder[i];
        ProfileItem<State>& item = items[i];
        item.ends_line = at.ends_line;
        auto take = [&](auto& element) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(element)>, bool>) {
                item.flag = &element;
            } else {
                item.integer = &element;
            }
        };
        std::visit(
            [&]<typename T>(T MapperState::*member) {
                if constexpr (field_detail::kIsArray<T>) {
                    take((s.*member)[at.element]);
                } else if constexpr (!std::is_same_v<T, JoyInfoEx>) {
                    take(s.*member);
                }
            },
            kStateFields[at.row].member);
    }
    return items;
}

std::string FormatLines(const MapperState& s) {
    std::string text;
    text.reserve(512);
    bool line_start = true;
    for (const auto& item : ProfileItems(s)) {
        if (!line_start) {
            text += ',';
        }
        if (item.integer != nullptr) {
            std::array<char, 16> digits{};
            const auto result =
                std::to_chars(digits.data(), digits.data() + digits.size(), *item.integer);
            text.append(digits.data(), result.ptr);
        } else {
            text += *item.flag ? kTrue : kFalse;
        }
        line_start = item.ends_line;
        if (item.ends_line) {
            text += kLineEnd;
        }
    }
    return text;
}

// Hands out the file's items one by one from a small buffer, so that memory stays the same
// whatever the file holds. A comma or a line end (CR, LF or CR LF) closes an item; the end of
// the file closes the last one.
class ItemReader {
public:
    explicit ItemReader(std::istream& in) : in_(in) {}

    // Editors that save UTF-8 (Notepad among them) may put its byte-order mark before the text;
    // it is no part of the first item. Called before the first item is taken.
    void SkipByteOrderMark() {
        constexpr std::string_view kMark = "\xEF\xBB\xBF";
        // The first fill of the buffer holds the whole mark unless the file is shorter.
        if (Peek() != kEnd &&
            std::string_view(buffer_.data() + pos_, end_ - pos_).starts_with(kMark)) {
            pos_ += kMark.size();
        }
    }

    // The next item without its leading and trailing blanks. False at the end of the file and
    // for an over-long item: both end the reading.
    bool Next(std::string& text) {
        text.clear();
        std::size_t bytes = 0;
        std::size_t inner_blanks = 0;
        for (;;) {
            const int c = Get();
            if (c == kEnd) {
                return bytes > 0;
            }
            if (c == ',' || c == '\n') {
                return true;
            }
            if (c == '\r') {
                if (Peek() == '\n') {
                    Get();
                }
                return true;
            }
            if (++bytes > kMaxItemBytes) {
                return false;
            }
            if (c == ' ' || c == '\t') {
                // Leading blanks are dropped; others are kept only if more text follows.
                inner_blanks += text.empty() ? 0 : 1;
                continue;
            }
            text.append(inner_blanks, ' ');
            inner_blanks = 0;
            text += char(c);
        }
    }

private:
    static constexpr int kEnd = -1;

    int Get() {
        const int c = Peek();
        pos_ += c == kEnd ? 0 : 1;
        return c;
    }

    int Peek() {
        if (pos_ == end_) {
            // A read error (a directory in place of the file, a failing disk) reads as the end.
            in_.read(buffer_.data(), std::streamsize(buffer_.size()));
            pos_ = 0;
            end_ = std::size_t(in_.gcount());
            if (end_ == 0) {
                return kEnd;
            }
        }
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    std::istream& in_;
    std::array<char, 4096> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with an optional point (at least one digit), and an
// optional exponent. Sets `negative_exponent` when the exponent carries a minus.
bool IsDecimalNumber(std::string_view text, bool& negative_exponent) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t first = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        return i - first;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa_digits = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa_digits += digits();
    }
    if (mantissa_digits == 0) {
        return false;
    }
    negative_exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative_exponent = text[i] == '-';
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// An integer item. An empty item reads as 0, a fraction rounds half to even. An item that is
// not a number reads as 0 too, and sets `not_a_number`: its text is in no field, so a save
// would lose it. Empty result: the number lies outside the int32 range, which makes the item
// unreadable.
std::optional<int32_t> ReadInteger(std::string_view text, bool& not_a_number) {
    if (text.empty()) {
        return 0;
    }
    bool negative_exponent = false;
    if (!IsDecimalNumber(text, negative_exponent)) {
        not_a_number = true;
        return 0;
    }
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars ignores the locale: where the decimal mark is a comma, "2.5" still reads 2.5.
    // The decimal becomes the nearest double first: a tie is only seen to 17 significant digits.
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // An item has at most kMaxItemBytes digits, so with a negative exponent the number is
        // too small for a double (it rounds to 0); otherwise it is far outside int32.
        return negative_exponent ? std::optional<int32_t>(0) : std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        not_a_number = true;
        return 0;
    }
    return RoundToInt32(value);
}

// A flag item: exactly "#TRUE#" or "#FALSE#", or empty for false. Anything else is unreadable.
std::optional<bool> ReadFlag(std::string_view text) {
    if (text == kTrue) {
        return true;
    }
    if (text == kFalse || text.empty()) {
        return false;
    }
    return std::nullopt;
}

} // namespace

std::string ProfilePathIn(std::string_view exe_folder) {
#ifdef _WIN32
    constexpr std::string_view kFileName = "\\TheSets.txt";
#else
    constexpr std::string_view kFileName = "/TheSets.txt";
#endif
    std::string path(exe_folder);
    path += kFileName;
    return path;
}

std::string ProfileText(const MapperState& s) {
    return FormatLines(s);
}

WriteResult SaveSettings(const std::filesystem::path& path, const MapperState& s, OldProfile old) {
    ReplaceOptions options;
    options.keep_old_copy = old == OldProfile::kKeepCopy;
    return ReplaceFileContents(path, ProfileText(s), options);
}

LoadResult LoadSettings(const std::filesystem::path& path, MapperState& s) {
    // Only a regular file is read: opening a FIFO would hold up the start-up until some other
    // program writes to it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return LoadResult::kNoFile;
    }
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        return LoadResult::kIncomplete;
    }
    ItemReader reader(file);
    reader.SkipByteOrderMark();
    std::string text;
    // An item that held text where a number is due: reading goes on, but the file is more than
    // the profile shows.
    bool text_dropped = false;
    for (const auto& item : ProfileItems(s)) {
        if (!reader.Next(text)) {
            return LoadResult::kIncomplete;
        }
        if (item.integer != nullptr) {
            const std::optional<int32_t> value = ReadInteger(text, text_dropped);
            if (!value) {
                return LoadResult::kIncomplete;
            }
            *item.integer = *value;
        } else {
            const std::optional<bool> value = ReadFlag(text);
            if (!value) {
                return LoadResult::kIncomplete;
            }
            *item.flag = *value;
        }
    }
    // Only a file read to its last item gets here; anything after that item is never looked at.
    for (const StateField& row : kStateFields) {
        if (row.zero_reads_as_default) {
            int32_t& value = s.*std::get<int32_t MapperState::*>(row.member);
            if (value == 0) {
                value = row.restored.value;
            }
        }
    }
    return text_dropped ? LoadResult::kIncomplete : LoadResult::kComplete;
}

void RemoveInterruptedSaves(const std::filesystem::path& path) {
    RemoveStaleTempFiles(path);
}

std::vector<std::string> ProfileFileListing(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {"no file"};
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> listing;
    size_t start = 0;
    for (size_t end = bytes.find(kLineEnd); end != std::string::npos;
         start = end + kLineEnd.size(), end = bytes.find(kLineEnd, start)) {
        listing.push_back("> " + bytes.substr(start, end - start));
    }
    if (start < bytes.size()) {
        listing.push_back(">! " + bytes.substr(start));
    }
    return listing;
}

} // namespace quillom
