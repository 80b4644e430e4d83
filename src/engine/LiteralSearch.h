#pragma once
// Fast search for a literal text in a haystack. Whole blocks are filtered (SSE2, or AVX2
// where the processor has it) by the three characters of the needle that are rarest in
// usual text (a fixed byte-frequency rank); only where they all agree is the whole needle
// compared. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "text/PString.h"

// Whether the processor runs AVX2 (and POPCNT, which every such processor has): the
// wider scans are taken only then.
bool ProcessorHasAvx2();

// 0-based index of the first occurrence, or PStringView::npos. An empty needle is
// found at 0.
size_t FindLiteral(PStringView haystack, PStringView needle);

// The same over bytes.
size_t FindLiteralBytes(std::string_view haystack, std::string_view needle);

// The same over bytes, ASCII letters matching in either case: needle holds no
// lower-case ASCII letter (it is upper-cased), and each byte of haystack is compared in
// upper case. No folded copy of the haystack is made.
size_t FindLiteralBytesFolded(std::string_view haystack, std::string_view upperNeedle);

// A non-owning reference to a callable object R(size_t at), called for the occurrence of
// the needle at index at. The callable must outlive the call that is given it.
template <class R>
class OccurrenceCallback {
public:
    OccurrenceCallback() = default;
    template <class F>
    requires(std::is_object_v<F> && !std::is_same_v<std::remove_cvref_t<F>, OccurrenceCallback>)
        OccurrenceCallback(const F& f)  // NOLINT(google-explicit-constructor): passed as a lambda
        : object_(&f), call_([](const void* o, size_t at) {
              return static_cast<R>((*static_cast<const F*>(o))(at));
          }) {}
    explicit operator bool() const { return call_ != nullptr; }
    R operator()(size_t at) const { return call_(object_, at); }

private:
    const void* object_ = nullptr;
    R (*call_)(const void*, size_t) = nullptr;
};

// Whether the occurrence at index at counts.
using OccurrenceCheck = OccurrenceCallback<bool>;

// The number of non-overlapping occurrences of needle in haystack, found left to right,
// counting at most limit of them (the search stops at the limit). folded: as
// FindLiteralBytesFolded (needle given in upper case). check, where given, decides on
// each occurrence: one it refuses is not counted and the search resumes at its second
// byte; a counted one resumes after its end. An empty needle has no occurrence.
size_t CountLiteralBytes(std::string_view haystack, std::string_view needle, bool folded,
                         size_t limit = SIZE_MAX, OccurrenceCheck check = {});

// Goes through the occurrences of needle in haystack left to right in one search, which
// prepares the needle once: next(at) is called for each and returns where the search
// goes on (after at), or std::string_view::npos to stop. folded: as
// FindLiteralBytesFolded (needle given in upper case). An empty needle has none.
void ForEachLiteralBytes(std::string_view haystack, std::string_view needle, bool folded,
                         OccurrenceCallback<size_t> next);
