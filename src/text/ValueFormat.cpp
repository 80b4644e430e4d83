// Numbers, dates and sizes as text and back, always in the program's one national
// format (decimal ",", thousands ".", dates "dd.MM.yyyy", times "hh:mm:ss"),
// whatever the user's locale; plus hex data.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "text/RepLib.h"

namespace {

PString FromAsciiText(const std::string& ascii) { return PString(ascii.begin(), ascii.end()); }

// A non-negative finite value in plain decimal with the given number of decimals,
// correctly rounded; to_chars ignores the C locale (Qt installs the user's).
std::string Fixed(double value, int decimals) {
    char buf[400];  // the largest double has 309 digits, plus at most 14 decimals
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0");
}

std::string GroupThousands(const std::string& digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

bool AllZero(const std::string& s) { return s.find_first_not_of("0.,") == std::string::npos; }

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// "N", "R", "C": integer part grouped, then "," and the fraction rounded to the given
// decimals (trailing zeros dropped unless keepZeros).
std::string GroupedNumber(double value, int decimals, bool keepZeros) {
    std::string fixed = Fixed(std::fabs(value), decimals);
    const size_t dot = fixed.find('.');
    std::string whole = dot == std::string::npos ? fixed : fixed.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    if (!keepZeros) {
        const size_t last = frac.find_last_not_of('0');
        frac.resize(last == std::string::npos ? 0 : last + 1);
    }
    std::string out = GroupThousands(whole);
    if (!frac.empty()) out += "," + frac;
    // No "-0" for a negative value that rounds to zero.
    if (value < 0 && !AllZero(whole + frac)) out.insert(out.begin(), '-');
    return out;
}

// Digits of |rounded value|, padded with "0" to width and cut to its last width digits.
std::string LastDigits(double value, size_t width) {
    std::string digits = Fixed(std::fabs(std::nearbyint(value)), 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits.substr(digits.size() - width);
}

std::string TwoDigits(int value) { return LastDigits(value, 2); }
std::string FourDigits(int value) { return LastDigits(value, 4); }

bool IsRepeatedN(std::string_view mask) {
    return mask.size() >= 2 && mask.find_first_not_of('N') == std::string_view::npos;
}

// digits with a minus sign in front when negative.
std::string Signed(bool negative, std::string digits) {
    if (negative) digits.insert(digits.begin(), '-');
    return digits;
}

std::string FormatNumber(double value, std::string_view mask) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (mask == "R") return GroupedNumber(value, 14, false);
    if (mask == "S") return GroupedNumber(std::trunc(value), 0, false);
    if (mask == "C") return GroupedNumber(value, 2, true);
    if (mask == "I") {
        const double rounded = std::nearbyint(value);
        return Signed(rounded < 0, Fixed(std::fabs(rounded), 0));
    }
    if (IsRepeatedN(mask)) {
        // A negative value keeps its sign in front of its padded digits.
        const double rounded = std::nearbyint(value);
        return Signed(rounded < 0, LastDigits(value, mask.size()));
    }
    return GroupedNumber(value, 3, false);  // "N" and any unknown mask
}

struct DateParts {
    int year, month, day, hour, minute, second, msec;
};

DateParts Decode(double value) {
    DateParts p{};
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
    return p;
}

std::string DateText(const DateParts& p) {
    return TwoDigits(p.day) + "." + TwoDigits(p.month) + "." + FourDigits(p.year);
}

std::string TimeText(const DateParts& p) {
    return TwoDigits(p.hour) + ":" + TwoDigits(p.minute) + ":" + TwoDigits(p.second);
}

// The text of a date mask; false when mask is not one.
bool FormatDate(double value, std::string_view mask, std::string& out) {
    static const char* const kPartMasks[] = {"GG", "AA", "YY", "SA", "DA", "SN"};
    for (const char* m : kPartMasks)
        if (mask == m) {
            out = std::isfinite(value) ? LastDigits(value, 2) : NonFinite(value);
            return true;
        }
    if (mask == "YYYY") {
        out = std::isfinite(value) ? LastDigits(value, 4) : NonFinite(value);
        return true;
    }
    if (!std::isfinite(value)) {
        std::string ignored;
        if (!FormatDate(0, mask, ignored)) return false;
        out = NonFinite(value);
        return true;
    }
    const bool zero = value == 0;
    const DateParts p = Decode(value);
    if (mask == "SL")
        out = std::to_string(p.second * 1000 + p.msec);
    else if (mask == "GGAA")
        out = TwoDigits(p.day) + "." + TwoDigits(p.month);
    else if (mask == "SADA")
        out = TwoDigits(p.hour) + ":" + TwoDigits(p.minute);
    else if (mask == "DASN")
        out = TwoDigits(p.minute) + ":" + TwoDigits(p.second);
    else if (mask == "SADASN")
        out = TimeText(p);
    else if (mask == "AAYY")
        out = TwoDigits(p.month) + "." + TwoDigits(p.year);
    else if (mask == "AAYYYY")
        out = TwoDigits(p.month) + "." + FourDigits(p.year);
    else if (mask == "GGAAYY")
        out = zero ? "__.__.__"
                   : TwoDigits(p.day) + "." + TwoDigits(p.month) + "." + TwoDigits(p.year);
    else if (mask == "GGAAYYYY")
        out = zero ? "__.__.____" : DateText(p);
    else if (mask == "GGAAYYYYSADASN")
        out = zero ? "__.__._______:__:__" : DateText(p) + " " + TimeText(p);
    else
        return false;
    return true;
}

int DaysInMonthLenient(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    return kDays[month - 1];
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool ValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const int days = month == 2 ? (IsLeapYear(year) ? 29 : 28) : DaysInMonthLenient(year, month);
    return day <= days;
}

std::optional<double> ParseDate(PStringView text, std::string_view mask) {
    std::string digits;
    for (PChar c : text)
        if (c >= '0' && c <= '9') digits.push_back(static_cast<char>(c));
    if (digits.empty()) return 0.0;
    // A part at fixed digit places; missing places count as 0.
    auto part = [&digits](size_t pos, size_t len) {
        if (pos >= digits.size()) return 0;
        return std::atoi(digits.substr(pos, len).c_str());
    };
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
    if (mask == "SADASN") {
        const int hour = clamp(part(0, 2), 0, 23);
        const int minute = clamp(part(2, 2), 0, 59);
        const int second = clamp(part(4, 2), 0, 59);
        return ((hour * 60.0 + minute) * 60.0 + second) / 86400.0;
    }
    const bool withTime = mask == "GGAAYYYYSADASN";
    int day = std::max(part(0, 2), 1);
    const int month = clamp(part(2, 2), 1, 12);
    const int year = std::max(part(4, 4), 0);
    const int hour = withTime ? clamp(part(8, 2), 0, 23) : 0;
    const int minute = withTime ? clamp(part(10, 2), 0, 59) : 0;
    const int second = withTime ? clamp(part(12, 2), 0, 59) : 0;
    if (withTime && month == 2 && day > 29) day = 28;
    day = std::min(day, DaysInMonthLenient(year, month));
    if (!ValidDate(year, month, day)) day = month == 2 ? 28 : 30;
    if (!ValidDate(year, month, day)) return std::nullopt;
    return EncodeDateTime(year, month, day, hour, minute, second);
}

}  // namespace

PString FormatValue(double value, std::string_view mask) {
    std::string out;
    if (!FormatDate(value, mask, out)) out = FormatNumber(value, mask);
    return FromAsciiText(out);
}

std::optional<double> ParseValue(PStringView text, std::string_view mask) {
    if (mask == "GGAAYYYYSADASN" || mask == "GGAAYYYY" || mask == "SADASN")
        return ParseDate(text, mask);
    // Lenient number: digits before the first "," are the whole part, digits after it
    // the fraction, a "-" anywhere makes it negative, everything else is ignored.
    std::string number;
    bool comma = false, negative = false;
    for (PChar c : text) {
        if (c >= '0' && c <= '9')
            number.push_back(static_cast<char>(c));
        else if (c == ',' && !comma)
            comma = true, number.push_back('.');
        else if (c == '-')
            negative = true;
    }
    if (number.empty() || number == ".") return 0.0;
    if (number[0] == '.') number.insert(number.begin(), '0');
    // from_chars reads "." whatever the C locale; too many digits give infinity.
    double value = 0;
    const auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) value = number.find('.') > 308 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

int64_t ParseInt(PStringView text) {
    const double value = ParseValue(text, "N").value_or(0);
    // Halves go to the even neighbour; far too many digits saturate.
    const double rounded = std::nearbyint(value);
    if (!(rounded > -9.2e18)) return rounded < 0 ? INT64_MIN : 0;
    if (rounded > 9.2e18) return INT64_MAX;
    return static_cast<int64_t>(rounded);
}

PString SizeText(int64_t bytes) {
    static const struct {
        int64_t limit;
        double unit;
        const char* suffix;
    } kUnits[] = {{1048576, 1024.0, " Kb"}, {1073741824, 1048576.0, " Mb"}};
    if (bytes < 1024) return FromAsciiText(std::to_string(bytes) + " bytes");
    double unit = 1073741824.0;
    const char* suffix = " Gb";
    for (const auto& u : kUnits)
        if (bytes < u.limit) {
            unit = u.unit;
            suffix = u.suffix;
            break;
        }
    // "####0.##": at most two decimals, "," as decimal separator, no grouping.
    std::string text = Fixed(static_cast<double>(bytes) / unit, 2);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    for (char& c : text)
        if (c == '.') c = ',';
    return FromAsciiText(text + suffix);
}

std::string BytesToHex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.push_back(kDigits[u >> 4]);
        out.push_back(kDigits[u & 15]);
    }
    return out;
}

std::string HexToBytes(std::string_view text) {
    // Digits of either case count; everything else is dropped.
    std::string out;
    out.reserve(text.size() / 2 + 1);
    int pending = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            continue;
        if (pending < 0) {
            pending = v;
        } else {
            out.push_back(static_cast<char>(pending * 16 + v));
            pending = -1;
        }
    }
    if (pending >= 0) out.push_back(static_cast<char>(pending));
    return out;
}
