// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's view without a window, for the engine's tests, benchmarks and fuzzers.
#include "support/fake_view.h"

namespace quillom::test {

namespace {

// Counts the engine's reports per field, using a row's distance from the start of kStateFields as
// the index; FieldRow must therefore return a reference into that table. The constructor settles
// the ranged settings in the state before any report comes.
std::size_t RowIndex(const FieldMember& field) {
    return std::size_t(&FieldRow(field) - std::begin(kStateFields));
}

} // namespace

FakeView::FakeView(MapperState& s) {
    for (const StateField& row : kStateFields) {
        if (row.in_range == nullptr) {
            continue;
        }
        const int32_t value = s.*std::get<int32_t MapperState::*>(row.member);
        // A value the range refuses leaves the in_range member as it was.
        if (row.range->Admits(s, value)) {
            s.*row.in_range = value;
        }
    }
}

void FakeView::FieldChanged(const FieldMember& field) {
    ++changes_[RowIndex(field)];
    last_changed = FieldRow(field).name;
}

int FakeView::Changes(const FieldMember& field) const {
    return changes_[RowIndex(field)];
}

void FakeView::DrawStickPreviews(const StickReading& left, const StickReading& right) {
    ++previews_drawn;
    last_left = left;
    last_right = right;
}

void FakeView::Yield() {
    ++yields;
    if (on_yield) {
        on_yield();
    }
}

} // namespace quillom::test
