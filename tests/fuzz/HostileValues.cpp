#include "HostileValues.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

const wchar_t kScratchVariable[] = L"ARVIK_FUZZ_SCRATCH";
const wchar_t kFuzzRegistryKey[] = L"Software\\aRvikFuzzRegistry";

Text MakeText(std::wstring text) { return std::make_shared<const std::wstring>(std::move(text)); }

namespace {

const size_t k64k = 64 << 10, k16m = 16 << 20;

// Texts of count times unit, made once each: the long ones are many MiB.
Text Repeated(const std::wstring& unit, size_t count, const std::wstring& head = L"") {
    static std::mutex lock;
    static std::map<std::pair<std::wstring, size_t>, Text> made;
    std::lock_guard<std::mutex> hold(lock);
    Text& text = made[{head + L"|" + unit, count}];
    if (!text) {
        std::wstring value = head;
        value.reserve(head.size() + unit.size() * count);
        for (size_t i = 0; i < count; ++i) value += unit;
        text = MakeText(std::move(value));
    }
    return text;
}

struct Entry {
    const char* kind;
    unsigned weight;
    Text (*make)(const FuzzContext&);
};

// A pool of entries, one drawn by weight.
Drawn Draw(const std::vector<Entry>& pool, FuzzRandom& random, const FuzzContext& context) {
    std::vector<unsigned> weights;
    for (const Entry& entry : pool) weights.push_back(entry.weight);
    const Entry& entry = pool[random.Weighted(weights.data(), weights.size())];
    Drawn drawn;
    drawn.text = entry.make(context);
    drawn.kind = entry.kind;
    return drawn;
}

#define TEXT_OF(value) [](const FuzzContext&) { return MakeText(value); }
#define LONG_OF(unit, count) [](const FuzzContext&) { return Repeated(unit, count); }

// Hostile texts any property may get, by weight out of some 800: each
// text of many MiB is drawn about once in 800.
const std::vector<Entry>& Hostile() {
    static const std::vector<Entry> pool = {
        {"empty", 120, TEXT_OF(L"")},
        {"blank", 20, TEXT_OF(L"   ")},
        {"cyrillic", 50, TEXT_OF(L"Привет, мир")},
        {"ctl", 50, TEXT_OF(L"a\x01\x02\t\r\nb\x1b\x7f")},
        {"line-ends", 30, TEXT_OF(L"line1\r\nline2\n\rline3\r")},
        {"nul", 20, TEXT_OF(std::wstring(L"before\0after", 12))},
        {"surrogate-high", 24, TEXT_OF(L"x\xD800y")},
        {"surrogate-low", 20, TEXT_OF(L"\xDC00")},
        {"surrogate-reversed", 12, TEXT_OF(L"\xDC00\xD800")},
        {"emoji", 20, TEXT_OF(L"\xD83D\xDE00")},
        {"bom", 12, TEXT_OF(L"\xFEFFtext")},
        {"percent-storm", 30, TEXT_OF(L"%%%%%%%%%%%%")},
        {"percent-names", 20, TEXT_OF(L"%ARVIK_FUZZ_UNSET%%PATH%x%")},
        {"format", 20, TEXT_OF(L"%s%n%x%d%%%1$s")},
        {"64k", 40, LONG_OF(L"x", k64k)},
        {"64k-cyrillic", 16, LONG_OF(L"Ж", k64k)},
        {"32767", 10, LONG_OF(L"y", 32767)},
        {"16m", 1, LONG_OF(L"a", k16m)},
        {"16m+1", 1, LONG_OF(L"b", k16m + 1)},
        {"8m-cyrillic+1", 1, LONG_OF(L"ж", (k16m / 2) + 1)},
    };
    return pool;
}

// A pool of its own entries and, with hostileWeight, the hostile texts:
// the hostile ones drawn that many times in a hundred.
Drawn DrawWith(const std::vector<Entry>& own, unsigned hostileWeight, FuzzRandom& random,
               const FuzzContext& context) {
    if (random.Percent(hostileWeight)) return Draw(Hostile(), random, context);
    return Draw(own, random, context);
}

// One of the pool's entries of the kinds given, by weight: the sensible
// values of a calm draw.
Drawn DrawCalm(const std::vector<Entry>& pool, const std::vector<std::string>& kinds, FuzzRandom& random,
               const FuzzContext& context) {
    std::vector<Entry> calm;
    for (const Entry& entry : pool)
        for (const std::string& kind : kinds)
            if (kind == entry.kind) calm.push_back(entry);
    return Draw(calm.empty() ? pool : calm, random, context);
}

const std::vector<Entry>& Words() {
    static const std::vector<Entry> pool = {
        {"word", 30, TEXT_OF(L"text")},
        {"sentence", 20, TEXT_OF(L"Строка текста: 1, 2, 3.")},
        {"lines", 10, TEXT_OF(L"one\r\ntwo\r\n")},
        {"32768", 4, LONG_OF(L"z", 32768)},
        {"32769-bytes", 3, LONG_OF(L"Ё", 32769)},
    };
    return pool;
}

// A pool's own entries, how many draws in a hundred take a hostile text
// instead, and the kinds a calm draw takes.
struct OwnPool {
    std::vector<Entry> entries;
    unsigned hostile;
    std::vector<std::string> calm;
};

const OwnPool& Own(Pool pool) {
    static const std::map<Pool, OwnPool> pools = {
        {Pool::PropName, {{
            {"prop", 40, TEXT_OF(L"Fuzz.Prop")},
            {"prop-cyrillic", 10, TEXT_OF(L"Fuzz.Свойство")},
            {"prop-ctl", 6, TEXT_OF(L"Fuzz.\x01\r\n")},
            {"prop-surrogate", 6, TEXT_OF(L"Fuzz.\xD800")},
            {"prop-emoji", 4, TEXT_OF(L"Fuzz.\xD83D\xDE00")},
            {"prop-blank", 3, TEXT_OF(L"Fuzz.Prop ")},
            {"prop-equals", 3, TEXT_OF(L"Fuzz=Prop")},
            {"prop-percent", 3, TEXT_OF(L"%PATH%")},
            {"name-16383", 3, [](const FuzzContext&) { return Repeated(L"n", 16383 - 5, L"Fuzz."); }},
            {"name-16384", 3, [](const FuzzContext&) { return Repeated(L"n", 16384 - 5, L"Fuzz."); }},
            {"name-17003", 2, [](const FuzzContext&) { return Repeated(L"n", 17003 - 5, L"Fuzz."); }},
            {"name-64k", 2, [](const FuzzContext&) { return Repeated(L"n", k64k - 5, L"Fuzz."); }},
            {"empty", 10, TEXT_OF(L"")},
        }, 0, {"prop", "prop-cyrillic"}}},
        {Pool::GetEnvName, {{
            {"path", 10, TEXT_OF(L"PATH")},
            {"env", 20, TEXT_OF(L"ARVIK_FUZZ_ENV1")},
            {"scratch", 5, TEXT_OF(L"ARVIK_FUZZ_SCRATCH")},
            {"drive-variable", 5, TEXT_OF(L"=C:")},
            {"equals", 4, TEXT_OF(L"=")},
            {"env-cyrillic", 4, TEXT_OF(L"ПЕРЕМЕННАЯ")},
            {"name-32767", 3, LONG_OF(L"E", 32767)},
        }, 35, {"path", "env"}}},
        {Pool::PutEnvName, {{
            {"env", 30, TEXT_OF(L"ARVIK_FUZZ_ENV1")},
            {"env2", 15, TEXT_OF(L"ARVIK_FUZZ_ENV2")},
            {"env-equals", 5, TEXT_OF(L"ARVIK_FUZZ_ENV=X")},
            {"equals-first", 5, TEXT_OF(L"=ARVIK_FUZZ_ENV")},
            {"env-ctl", 4, TEXT_OF(L"ARVIK_FUZZ_ENV\x01\r\n")},
            {"env-surrogate", 4, TEXT_OF(L"ARVIK_FUZZ_ENV\xD800")},
            {"env-cyrillic", 4, TEXT_OF(L"ARVIK_FUZZ_ENVЖ")},
            {"env-percent", 3, TEXT_OF(L"ARVIK_FUZZ_ENV%%")},
            {"name-32766", 3, [](const FuzzContext&) { return Repeated(L"E", 32766 - 14, L"ARVIK_FUZZ_ENV"); }},
            {"name-32767", 3, [](const FuzzContext&) { return Repeated(L"E", 32767 - 14, L"ARVIK_FUZZ_ENV"); }},
            {"name-64k", 2, [](const FuzzContext&) { return Repeated(L"E", k64k - 14, L"ARVIK_FUZZ_ENV"); }},
            {"name-16m", 1, [](const FuzzContext&) { return Repeated(L"E", k16m - 14, L"ARVIK_FUZZ_ENV"); }},
            {"empty", 10, TEXT_OF(L"")},
            {"blank", 3, TEXT_OF(L" ")},
        }, 0, {"env", "env2"}}},
        {Pool::Switch, {{
            {"empty", 50, TEXT_OF(L"")}, {"on", 30, TEXT_OF(L"1")}, {"zero", 8, TEXT_OF(L"0")},
            {"yes", 6, TEXT_OF(L"yes")}, {"blank", 6, TEXT_OF(L" ")},
        }, 10, {"empty", "on"}}},
        {Pool::CaptureEncoding, {{
            {"empty", 40, TEXT_OF(L"")}, {"OEM", 10, TEXT_OF(L"OEM")},   {"oem", 4, TEXT_OF(L"oem")},
            {"ANSI", 10, TEXT_OF(L"ANSI")}, {"UTF-8", 10, TEXT_OF(L"UTF-8")}, {"utf-8", 4, TEXT_OF(L"utf-8")},
            {"UTF8", 3, TEXT_OF(L"UTF8")},  {"UTF-16", 3, TEXT_OF(L"UTF-16")}, {"koi8-r", 3, TEXT_OF(L"koi8-r")},
            {"blank-OEM", 3, TEXT_OF(L" OEM")},
        }, 20, {"empty", "OEM", "ANSI", "UTF-8"}}},
        {Pool::FileEncoding, {{
            {"empty", 40, TEXT_OF(L"")},           {"UTF-8", 10, TEXT_OF(L"UTF-8")},
            {"utf-8", 4, TEXT_OF(L"utf-8")},       {"UTF-8 BOM", 10, TEXT_OF(L"UTF-8 BOM")},
            {"utf-8 bom", 3, TEXT_OF(L"utf-8 bom")}, {"UTF-16", 10, TEXT_OF(L"UTF-16")},
            {"UTF-16 BE", 3, TEXT_OF(L"UTF-16 BE")}, {"UTF-16LE", 3, TEXT_OF(L"UTF-16LE")},
            {"ANSI", 3, TEXT_OF(L"ANSI")},         {"two-blanks", 2, TEXT_OF(L"UTF-8  BOM")},
        }, 20, {"empty", "UTF-8", "UTF-8 BOM", "UTF-16"}}},
        {Pool::WriteMode, {{
            {"empty", 40, TEXT_OF(L"")},          {"append", 20, TEXT_OF(L"append")},
            {"replace", 10, TEXT_OF(L"replace")}, {"APPEND", 4, TEXT_OF(L"APPEND")},
            {"Replace", 3, TEXT_OF(L"Replace")},  {"blank-append", 3, TEXT_OF(L" append")},
            {"append-crlf", 3, TEXT_OF(L"append\r\n")}, {"copy", 3, TEXT_OF(L"copy")},
        }, 20, {"empty", "append", "replace"}}},
        {Pool::TransferMode, {{
            {"empty", 50, TEXT_OF(L"")},          {"replace", 25, TEXT_OF(L"replace")},
            {"REPLACE", 4, TEXT_OF(L"REPLACE")},  {"append", 4, TEXT_OF(L"append")},
            {"replace-blank", 3, TEXT_OF(L"replace ")},
        }, 15, {"empty", "replace"}}},
        {Pool::HashAlgorithm, {{
            {"empty", 40, TEXT_OF(L"")},          {"sha256", 15, TEXT_OF(L"sha256")},
            {"SHA1", 10, TEXT_OF(L"SHA1")},       {"sha512", 10, TEXT_OF(L"sha512")},
            {"md5", 10, TEXT_OF(L"md5")},         {"sha3", 4, TEXT_OF(L"sha3")},
            {"sha-256", 4, TEXT_OF(L"sha-256")},  {"blank-md5", 3, TEXT_OF(L" md5")},
        }, 15, {"empty", "sha256", "md5"}}},
        {Pool::Method, {{
            {"empty", 30, TEXT_OF(L"")},        {"GET", 15, TEXT_OF(L"GET")},
            {"POST", 15, TEXT_OF(L"POST")},     {"PUT", 5, TEXT_OF(L"PUT")},
            {"DELETE", 4, TEXT_OF(L"DELETE")},  {"HEAD", 4, TEXT_OF(L"HEAD")},
            {"OPTIONS", 3, TEXT_OF(L"OPTIONS")}, {"get", 3, TEXT_OF(L"get")},
            {"blank-inside", 3, TEXT_OF(L"G ET")}, {"crlf-inside", 3, TEXT_OF(L"GET\r\nX-Injected: 1")},
            {"latin", 2, TEXT_OF(L"P\xD6ST")}, {"token-signs", 3, TEXT_OF(L"!#$%&'*+-.^_`|~")},
            {"64k-token", 2, LONG_OF(L"M", k64k)},
        }, 15, {"empty", "GET", "POST"}}},
        {Pool::Headers, {{
            {"empty", 35, TEXT_OF(L"")},
            {"one", 15, TEXT_OF(L"X-Test: 1")},
            {"two", 8, TEXT_OF(L"X-A: 1\r\nX-B: 2")},
            {"no-colon", 5, TEXT_OF(L"NoColon")},
            {"empty-name", 4, TEXT_OF(L": value")},
            {"blank-in-name", 4, TEXT_OF(L"Bad Name: v")},
            {"cr-alone", 4, TEXT_OF(L"X: a\rInjected: b")},
            {"lf-alone", 4, TEXT_OF(L"X: a\nY: b")},
            {"empty-lines", 3, TEXT_OF(L"\r\n\r\n\n")},
            {"content-type", 4, TEXT_OF(L"Content-Type: text/plain; charset=windows-1251")},
            {"cyrillic-value", 3, TEXT_OF(L"X: Привет")},
            {"ctl-value", 3, TEXT_OF(L"X: a\x01b")},
            {"empty-value", 3, TEXT_OF(L"X:")},
            {"blank-first", 3, TEXT_OF(L"  X: v")},
            {"surrogate-name", 2, TEXT_OF(L"X\xD800: v")},
            {"64k-value", 2, [](const FuzzContext&) { return Repeated(L"v", k64k, L"X-Big: "); }},
        }, 12, {"empty", "one", "two", "content-type"}}},
        {Pool::Folder, {{
            {"empty", 40, TEXT_OF(L"")},
            {"scratch", 15, [](const FuzzContext& c) { return MakeText(c.scratch); }},
            {"scratch-variable", 5, TEXT_OF(L"%ARVIK_FUZZ_SCRATCH%")},
            {"temp", 5, TEXT_OF(L"%TEMP%")},
            {"unset-variable", 3, TEXT_OF(L"%ARVIK_FUZZ_UNSET%")},
            {"root", 3, TEXT_OF(L"C:\\")},
            {"device-nul", 3, TEXT_OF(L"NUL")},
            {"missing", 5, [](const FuzzContext& c) { return MakeText(c.scratch + L"missing"); }},
            {"file", 3, [](const FuzzContext& c) { return MakeText(c.scratch + L"doc.txt"); }},
            {"long-form", 3, [](const FuzzContext& c) { return MakeText(L"\\\\?\\" + c.scratch); }},
            {"cyrillic", 3, [](const FuzzContext& c) { return MakeText(c.scratch + L"Папка"); }},
        }, 20, {"empty", "scratch", "temp"}}},
        {Pool::JsonText, {{
            {"object", 30, TEXT_OF(L"{\"a\": {\"b\": [1, \"Ж\", null]}, \"a.b\": true}")},
            {"array", 10, TEXT_OF(L"[1e3, -0.50, \"\\u0416\\n\", {}]")},
            {"surrogates", 5, TEXT_OF(L"{\"s\": \"\\ud83d\\ude00\", \"t\": \"\xD83D\xDE00\"}")},
            {"lone-surrogate", 4, TEXT_OF(L"{\"s\": \"\\ud800\", \"t\": \"\xD800\"}")},
            {"malformed", 8, TEXT_OF(L"{\"a\":1,}")},
            {"trailing", 4, TEXT_OF(L"{} x")},
            {"deep-512", 3, [](const FuzzContext&) {
                 return MakeText(std::wstring(512, L'[') + std::wstring(512, L']')); }},
            {"deep-513", 3, [](const FuzzContext&) {
                 return MakeText(std::wstring(513, L'[') + std::wstring(513, L']')); }},
            {"deep-100k", 2, [](const FuzzContext&) {
                 return MakeText(std::wstring(100000, L'{') + std::wstring(100000, L'}')); }},
            {"big-array", 2, [](const FuzzContext&) { return Repeated(L"1,", 1 << 20, L"[") ; }},
        }, 25, {"object", "array"}}},
        {Pool::JsonPath, {{
            {"empty", 20, TEXT_OF(L"")},         {"a.b", 15, TEXT_OF(L"a.b")},
            {"a.b[1]", 10, TEXT_OF(L"a.b[1]")},   {"quoted", 8, TEXT_OF(L"[\"a.b\"]")},
            {"index", 8, TEXT_OF(L"[3]")},        {"double-dot", 4, TEXT_OF(L"a..b")},
            {"open-bracket", 4, TEXT_OF(L"a[")},  {"bad-escape", 3, TEXT_OF(L"[\"\\n\"]")},
            {"big-index", 3, TEXT_OF(L"[99999999999]")}, {"deep", 2, LONG_OF(L"[0]", 600)},
        }, 20, {"empty", "a.b", "a.b[1]", "quoted"}}},
        {Pool::RegKey, {{
            {"fuzz", 30, TEXT_OF(L"HKCU\\Software\\aRvikFuzzRegistry")},
            {"fuzz-sub", 20, TEXT_OF(L"HKCU\\Software\\aRvikFuzzRegistry\\Раздел")},
            {"fuzz-long", 8, TEXT_OF(L"hkey_current_user\\software\\aRvikFuzzRegistry\\")},
            {"fuzz-deep", 5, TEXT_OF(L"HKCU\\Software\\aRvikFuzzRegistry\\a\\b\\c")},
            {"fuzz-ctl", 4, TEXT_OF(L"HKCU\\Software\\aRvikFuzzRegistry\\\x01\r\n")},
            {"fuzz-surrogate", 3, TEXT_OF(L"HKCU\\Software\\aRvikFuzzRegistry\\\xD800")},
            {"fuzz-300", 3, [](const FuzzContext&) {
                 return Repeated(L"k", 300, L"HKCU\\Software\\aRvikFuzzRegistry\\"); }},
            {"no-root", 5, TEXT_OF(L"Software\\aRvikFuzzRegistry")},
            {"unknown-root", 5, TEXT_OF(L"HKXX\\Software\\aRvikFuzzRegistry")},
            {"empty", 5, TEXT_OF(L"")},
        }, 0, {"fuzz", "fuzz-sub"}}},
        {Pool::RegValue, {{
            {"empty", 25, TEXT_OF(L"")},  {"name", 25, TEXT_OF(L"Значение")},  {"other", 10, TEXT_OF(L"v")},
        }, 15, {"empty", "name", "other"}}},
        {Pool::RegView, {{
            {"empty", 50, TEXT_OF(L"")}, {"32", 15, TEXT_OF(L"32")}, {"64", 15, TEXT_OF(L"64")},
            {"16", 4, TEXT_OF(L"16")},   {"64-blank", 3, TEXT_OF(L"64 ")},
        }, 10, {"empty", "32", "64"}}},
        {Pool::RegType, {{
            {"empty", 30, TEXT_OF(L"")},                  {"REG_SZ", 10, TEXT_OF(L"REG_SZ")},
            {"REG_EXPAND_SZ", 5, TEXT_OF(L"REG_EXPAND_SZ")}, {"REG_DWORD", 10, TEXT_OF(L"REG_DWORD")},
            {"REG_QWORD", 8, TEXT_OF(L"REG_QWORD")},      {"REG_MULTI_SZ", 8, TEXT_OF(L"REG_MULTI_SZ")},
            {"REG_BINARY", 8, TEXT_OF(L"REG_BINARY")},    {"reg_dword", 3, TEXT_OF(L"reg_dword")},
            {"REG_NONE", 3, TEXT_OF(L"REG_NONE")},        {"REG_LINK", 2, TEXT_OF(L"REG_LINK")},
        }, 10, {"empty", "REG_SZ", "REG_DWORD"}}},
        {Pool::RegData, {{
            {"empty", 15, TEXT_OF(L"")},            {"text", 15, TEXT_OF(L"Привет")},
            {"number", 15, TEXT_OF(L"4294967295")}, {"past-32", 5, TEXT_OF(L"4294967296")},
            {"hex", 10, TEXT_OF(L"0xFFFFFFFFFFFFFFFF")}, {"past-64", 4, TEXT_OF(L"18446744073709551616")},
            {"bytes", 10, TEXT_OF(L"01 0a FF")},    {"odd-hex", 5, TEXT_OF(L"ABC")},
            {"lines", 8, TEXT_OF(L"a\r\nб\n\nc\n")}, {"ctl", 4, TEXT_OF(L"a\x01\tb")},
            {"surrogate", 3, TEXT_OF(L"\xD800")},   {"64k", 2, LONG_OF(L"F", k64k)},
        }, 0, {"text", "number", "bytes"}}},
        {Pool::FileSort, {{
            {"empty", 40, TEXT_OF(L"")},          {"name", 8, TEXT_OF(L"name")},
            {"newest", 8, TEXT_OF(L"newest")},    {"oldest", 8, TEXT_OF(L"oldest")},
            {"largest", 8, TEXT_OF(L"largest")},  {"smallest", 8, TEXT_OF(L"smallest")},
            {"NEWEST", 3, TEXT_OF(L"NEWEST")},    {"size", 3, TEXT_OF(L"size")},
            {"blank-name", 3, TEXT_OF(L" name")},
        }, 15, {"empty", "name", "newest", "largest"}}},
        {Pool::IniName, {{
            {"word", 30, TEXT_OF(L"Section")},      {"cyrillic", 15, TEXT_OF(L"Общие")},
            {"upper", 8, TEXT_OF(L"SECTION")},      {"blanks", 5, TEXT_OF(L"  Section  ")},
            {"bracket", 5, TEXT_OF(L"a]b")},        {"equals", 5, TEXT_OF(L"a=b")},
            {"semicolon", 4, TEXT_OF(L";a")},       {"hash", 4, TEXT_OF(L"#a")},
            {"open-bracket", 4, TEXT_OF(L"[a")},    {"emoji", 4, TEXT_OF(L"\xD83D\xDE00")},
            {"japanese", 4, TEXT_OF(L"\x65E5\x672C")}, {"empty", 10, TEXT_OF(L"")},
        }, 20, {"word", "cyrillic", "upper"}}},
        {Pool::ProcessMask, {{
            {"empty", 30, TEXT_OF(L"")},          {"star", 10, TEXT_OF(L"*")},
            {"exe", 10, TEXT_OF(L"*.exe")},       {"wine", 5, TEXT_OF(L"WINE*")},
            {"none", 10, TEXT_OF(L"arvik_fuzz_none.exe")}, {"question", 5, TEXT_OF(L"?????.exe")},
            {"dots", 3, TEXT_OF(L"*.")},
        }, 20, {"empty", "star", "exe", "none"}}},
        {Pool::ProcessName, {{
            {"empty", 50, TEXT_OF(L"")},                    {"none", 20, TEXT_OF(L"arvik_fuzz_none.exe")},
            {"none-cyrillic", 5, TEXT_OF(L"нет_такой_программы.exe")}, {"mask", 5, TEXT_OF(L"arvik_fuzz_*.exe")},
            {"question", 3, TEXT_OF(L"?")},
        }, 20, {"empty", "none"}}},
    };
    static const OwnPool none{{}, 100, {}};
    auto found = pools.find(pool);
    return found == pools.end() ? none : found->second;
}

}  // namespace

Drawn DrawValue(Pool pool, FuzzRandom& random, const FuzzContext& context, bool calm) {
    if (pool == Pool::LogText || pool == Pool::AnyText) {
        if (calm) return DrawCalm(Words(), {"word", "sentence", "lines"}, random, context);
        return DrawWith(Words(), 55, random, context);
    }
    if (pool == Pool::Number) {
        long long ignored = 0;
        return DrawTimeout(random, context, ignored, calm);
    }
    const OwnPool& own = Own(pool);
    if (calm) return DrawCalm(own.entries, own.calm, random, context);
    return DrawWith(own.entries, own.hostile, random, context);
}

Drawn DrawTimeout(FuzzRandom& random, const FuzzContext& context, long long& known, bool calm) {
    struct Number {
        const char* kind;
        unsigned weight;
        const wchar_t* text;
        long long known;  // -1: fails or not predicted; -2: not given
    };
    static const Number numbers[] = {
        {"empty", 40, L"", -2},         {"0", 12, L"0", 0},           {"1", 4, L"1", 1},
        {"50", 10, L"50", 50},          {"200", 8, L"200", 200},      {"1000", 4, L"1000", 1000},
        {"0x10", 3, L"0x10", 16},       {"1e3", 2, L"1e3", 1000},     {"leading-zeros", 2, L"00050", 50},
        {"blanks", 2, L" 50 ", -1},     {"plus", 1, L"+50", -1},      {"-1", 4, L"-1", -1},
        {"0.5", 4, L"0.5", -1},         {"1,5", 3, L"1,5", -1},       {"2,0", 1, L"2,0", -1},
        {"1e300", 3, L"1e300", -1},     {"-1e300", 1, L"-1e300", -1}, {"4294967294", 3, L"4294967294", 4294967294ll},
        {"4294967295", 3, L"4294967295", -1}, {"4294967296", 1, L"4294967296", -1}, {"1e-300", 1, L"1e-300", -1},
        {"NaN", 1, L"NaN", -1},         {"inf", 1, L"inf", -1},       {"-0", 1, L"-0", -1},
        {"0x", 1, L"0x", -1},           {"letters", 2, L"abc", -1},   {"arabic-digits", 1, L"\x0661\x0662", -1},
        {"fullwidth-digits", 1, L"\xFF11\xFF12", -1},
    };
    if (!calm && random.Percent(12)) {
        known = -1;
        return Draw(Hostile(), random, context);
    }
    unsigned weights[sizeof numbers / sizeof numbers[0]];
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i) {
        std::string kind = numbers[i].kind;
        bool sensible = kind == "empty" || kind == "0" || kind == "50" || kind == "200" || kind == "1000";
        weights[i] = calm && !sensible ? 0 : numbers[i].weight;
    }
    const Number& number = numbers[random.Weighted(weights, sizeof numbers / sizeof numbers[0])];
    known = number.known;
    return Drawn{MakeText(number.text), number.kind};
}

Drawn DrawProcessIdForm(FuzzRandom& random, const FuzzContext& context, bool calm) {
    static const std::vector<Entry> forms = {
        {"decimal", 50, TEXT_OF(L"{pid}")},     {"leading-zeros", 5, TEXT_OF(L"000{pid}")},
        {"blanks", 3, TEXT_OF(L" {pid} ")},     {"hex", 5, TEXT_OF(L"{pidhex}")},
        {"point-zero", 3, TEXT_OF(L"{pid}.0")}, {"plus", 2, TEXT_OF(L"+{pid}")},
        {"comma-zero", 2, TEXT_OF(L"{pid},0")}, {"exponent", 2, TEXT_OF(L"{pid}e0")},
        {"fraction", 3, TEXT_OF(L"{pid}.5")},   {"negative", 3, TEXT_OF(L"-{pid}")},
        {"suffix", 3, TEXT_OF(L"{pid}abc")},
        // Numbers that name no process, or fail: never a small id, which
        // could name another program's process.
        {"-1", 2, TEXT_OF(L"-1")},              {"1e300", 2, TEXT_OF(L"1e300")},
        {"4294967295", 2, TEXT_OF(L"4294967295")}, {"4294967296", 2, TEXT_OF(L"4294967296")},
        {"0.5", 2, TEXT_OF(L"0.5")},            {"1,5", 2, TEXT_OF(L"1,5")},
        {"letters", 2, TEXT_OF(L"abc")},
    };
    if (calm) return DrawCalm(forms, {"decimal"}, random, context);
    if (random.Percent(10)) return Draw(Hostile(), random, context);
    return Draw(forms, random, context);
}

// File names ---------------------------------------------------------------

namespace {

struct Leaf {
    const char* kind;
    unsigned weight;
    const wchar_t* text;   // null: made by make, which is then its place too
    const wchar_t* place;  // the place it names in the scratch folder; null for none there
    bool literal;          // the text is its place as it stands, also where nothing is resolved
    Text (*make)(const FuzzContext&);
};

const Leaf kLeaves[] = {
    {"a", 50, L"a.txt", L"a.txt", true, nullptr},
    {"b", 24, L"b.txt", L"b.txt", true, nullptr},
    {"cyrillic", 16, L"Отчёт.txt", L"Отчёт.txt", true, nullptr},
    {"nested", 16, L"sub\\c.txt", L"sub\\c.txt", true, nullptr},
    {"folder", 16, L"sub", L"sub", true, nullptr},
    {"folder-slash", 6, L"sub\\", L"sub", false, nullptr},
    {"deep", 6, L"deep\\x\\y\\z.txt", L"deep\\x\\y\\z.txt", true, nullptr},
    {"dot-dot", 6, L"sub\\..\\a.txt", L"a.txt", false, nullptr},
    {"trailing-dot-blank", 6, L"a.txt. ", L"a.txt", false, nullptr},
    {"forward-slash", 4, L"sub/c.txt", L"sub\\c.txt", false, nullptr},
    {"double-backslash", 4, L"sub\\\\c.txt", L"sub\\c.txt", false, nullptr},
    {"scratch-itself", 6, L"", nullptr, false, nullptr},
    {"dot", 4, L".", nullptr, false, nullptr},
    {"blank", 4, L" ", nullptr, false, nullptr},
    {"device-nul", 6, L"NUL", nullptr, false, nullptr},
    {"device-nul-txt", 6, L"nul.txt", nullptr, false, nullptr},
    {"device-com1", 4, L"COM1", nullptr, false, nullptr},
    {"device-con-txt", 4, L"CON.txt", nullptr, false, nullptr},
    {"device-aux", 4, L"aux", nullptr, false, nullptr},
    {"device-prn", 2, L"PRN", nullptr, false, nullptr},
    {"device-lpt1", 2, L"LPT1", nullptr, false, nullptr},
    {"device-conin", 2, L"CONIN$", nullptr, false, nullptr},
    {"mask-star", 8, L"*.txt", nullptr, false, nullptr},
    {"mask-question", 4, L"?.txt", nullptr, false, nullptr},
    {"mask-inside", 4, L"a*b.txt", nullptr, false, nullptr},
    {"mask-in-folder", 4, L"su*\\c.txt", nullptr, false, nullptr},
    {"mask-folder-all", 4, L"sub\\*", nullptr, false, nullptr},
    {"invalid-signs", 4, L"<>|\".txt", nullptr, false, nullptr},
    {"stream", 4, L"a.txt:stream", nullptr, false, nullptr},
    {"component-300", 4, nullptr, nullptr, false, [](const FuzzContext&) { return Repeated(L"l", 300); }},
    {"path-over-260", 6, nullptr, nullptr, true, [](const FuzzContext&) {
         return MakeText(L"long\\" + std::wstring(120, L'p') + L"\\" + std::wstring(120, L'q') + L".txt");
     }},
    {"ctl", 4, L"a\x01" L"b.txt", nullptr, false, nullptr},
    {"line-ends", 4, L"line\r\n.txt", nullptr, false, nullptr},
    {"surrogate", 4, L"\xD800.txt", L"\xD800.txt", true, nullptr},
    {"emoji", 4, L"\xD83D\xDE00.txt", L"\xD83D\xDE00.txt", true, nullptr},
    {"unset-variable", 4, L"%ARVIK_FUZZ_UNSET%.txt", L"%ARVIK_FUZZ_UNSET%.txt", true, nullptr},
    {"percent-storm", 4, L"%%%%.txt", nullptr, false, nullptr},
    {"64k", 4, nullptr, nullptr, false, [](const FuzzContext&) { return Repeated(L"x", k64k); }},
    {"16m", 1, nullptr, nullptr, false, [](const FuzzContext&) { return Repeated(L"x", k16m); }},
};

// The forms of the scratch folder a name may start with.
enum Form { Absolute, Relative, Variable, LongForm, DeviceForm, Unc, LongUnc, Slashes, Doubled, Upper, DotDirs };

struct FormEntry {
    const char* kind;
    unsigned weight;
    Form form;
};

const FormEntry kForms[] = {
    {"absolute", 40, Absolute}, {"relative", 15, Relative},  {"variable", 8, Variable},
    {"long-form", 10, LongForm}, {"device-form", 4, DeviceForm}, {"unc", 3, Unc},
    {"long-unc", 3, LongUnc},   {"slashes", 4, Slashes},     {"doubled", 3, Doubled},
    {"upper", 4, Upper},        {"dot-dirs", 3, DotDirs},
};

std::wstring Prefix(Form form, const FuzzContext& c) {
    const std::wstring& s = c.scratch;  // "C:\...\name\"
    switch (form) {
    case Absolute: return s;
    case Relative: return c.scratchName + L"\\";
    case Variable: return std::wstring(L"%") + kScratchVariable + L"%\\";
    case LongForm: return L"\\\\?\\" + s;
    case DeviceForm: return L"\\\\.\\" + s;
    case Unc: return L"\\\\localhost\\" + s.substr(0, 1) + L"$\\" + s.substr(3);
    case LongUnc: return L"\\\\?\\UNC\\localhost\\" + s.substr(0, 1) + L"$\\" + s.substr(3);
    case Slashes: {
        std::wstring t = s;
        for (wchar_t& ch : t)
            if (ch == L'\\') ch = L'/';
        return t;
    }
    case Doubled: {
        std::wstring t;
        for (wchar_t ch : s) t += ch == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, ch);
        return t;
    }
    case Upper: {
        std::wstring t = s;
        CharUpperBuffW(&t[0], static_cast<DWORD>(t.size()));
        return t;
    }
    case DotDirs: return s + L".\\sub\\..\\";
    }
    return s;
}

Drawn NameIn(Form form, const char* formKind, const Leaf& leaf, const FuzzContext& context) {
    Drawn drawn;
    std::wstring prefix = Prefix(form, context);
    std::wstring leafText = leaf.text ? std::wstring(leaf.text) : *leaf.make(context);
    drawn.text = MakeText(prefix + leafText);
    drawn.kind = std::string(formKind) + "/" + leaf.kind;
    // The "\\?\" forms take a name as it stands; UNC names reach the
    // folder only where the system serves the share.
    bool resolving = form != LongForm && form != LongUnc;
    bool reaches = form != Unc && form != LongUnc;
    if (leaf.literal || (leaf.place && resolving)) {
        drawn.plain = reaches;
        drawn.place = leaf.place ? leaf.place : leafText;
    }
    return drawn;
}

}  // namespace

Drawn DrawFileName(FuzzRandom& random, const FuzzContext& context, bool writable, bool calm) {
    // Bare names: devices and the empty name anywhere; hostile texts only
    // where nothing is made (relative, they land in the data folder).
    if (!calm && random.Percent(writable ? 6 : 12)) {
        static const std::vector<Entry> bare = {
            {"bare-empty", 30, TEXT_OF(L"")},      {"bare-nul", 10, TEXT_OF(L"NUL")},
            {"bare-aux", 5, TEXT_OF(L"aux")},      {"bare-com1", 5, TEXT_OF(L"COM1")},
            {"bare-con-txt", 5, TEXT_OF(L"CON.txt")}, {"bare-device-nul", 5, TEXT_OF(L"\\\\.\\NUL")},
        };
        if (!writable && random.Percent(50)) {
            static const std::vector<Entry> odd = {
                {"bare-ctl", 10, TEXT_OF(L"\r\n")},        {"bare-percent", 10, TEXT_OF(L"%%%")},
                {"bare-surrogate", 10, TEXT_OF(L"\xD800")}, {"bare-long-prefix", 10, TEXT_OF(L"\\\\?\\")},
                {"bare-device-prefix", 10, TEXT_OF(L"\\\\.\\")}, {"bare-64k", 5, LONG_OF(L"x", k64k)},
                {"bare-16m", 1, LONG_OF(L"x", k16m)},
            };
            return Draw(odd, random, context);
        }
        return Draw(bare, random, context);
    }
    unsigned weights[sizeof kForms / sizeof kForms[0]];
    for (size_t i = 0; i < sizeof kForms / sizeof kForms[0]; ++i)
        weights[i] = calm && kForms[i].form != Absolute && kForms[i].form != Relative ? 0 : kForms[i].weight;
    const FormEntry& form = kForms[random.Weighted(weights, sizeof kForms / sizeof kForms[0])];
    unsigned leafWeights[sizeof kLeaves / sizeof kLeaves[0]];
    for (size_t i = 0; i < sizeof kLeaves / sizeof kLeaves[0]; ++i) {
        std::string kind = kLeaves[i].kind;
        bool sensible = kind == "a" || kind == "b" || kind == "cyrillic" || kind == "nested" || kind == "folder" ||
                        kind == "deep";
        leafWeights[i] = calm && !sensible ? 0 : kLeaves[i].weight;
    }
    const Leaf& leaf = kLeaves[random.Weighted(leafWeights, sizeof kLeaves / sizeof kLeaves[0])];
    return NameIn(form.form, form.kind, leaf, context);
}

Drawn SameFileOtherForm(const Drawn& name, FuzzRandom& random, const FuzzContext& context) {
    const FormEntry& form = kForms[random.Below(sizeof kForms / sizeof kForms[0])];
    Leaf leaf = {"same-file", 1, name.place.c_str(), name.place.c_str(), true, nullptr};
    Drawn drawn = NameIn(form.form, form.kind, leaf, context);
    drawn.kind = std::string(form.kind) + "/same-file";
    return drawn;
}

// Commands -------------------------------------------------------------------

Drawn DrawCommand(FuzzRandom& random, const FuzzContext& context, unsigned& longest, bool calm) {
    struct Program {
        const char* kind;
        unsigned weight;
    };
    static const Program programs[] = {
        {"exit", 25},     {"echo", 10},          {"child", 20},        {"child-bytes", 6},
        {"child-flood", 1}, {"child-grandchild", 3}, {"missing", 5},   {"missing-folder", 2},
        {"folder", 3},    {"document", 3},       {"empty", 6},         {"blank", 2},
        {"over-32k", 2},  {"64k", 2},            {"surrogate", 2},     {"line-end", 2},
        {"unset-variable", 2}, {"quoted-program", 3},
    };
    unsigned weights[sizeof programs / sizeof programs[0]];
    for (size_t i = 0; i < sizeof programs / sizeof programs[0]; ++i) {
        std::string kind = programs[i].kind;
        bool sensible = kind == "exit" || kind == "echo" || kind == "child";
        weights[i] = calm && !sensible ? 0 : programs[i].weight;
    }
    size_t pick = random.Weighted(weights, sizeof programs / sizeof programs[0]);
    std::string kind = programs[pick].kind;
    std::wstring child = L"\"" + context.exeFolder + L"commands_child.exe\" ";
    longest = 0;
    std::wstring line;
    if (kind == "exit") {
        static const wchar_t* codes[] = {L"0", L"1", L"7", L"255", L"-1", L"4294967295"};
        line = std::wstring(L"cmd /c exit ") + codes[random.Below(6)];
    } else if (kind == "echo") {
        static const wchar_t* texts[] = {L"hello", L"Привет", L"%ARVIK_FUZZ_UNSET%", L"100%%", L"a   b"};
        line = std::wstring(L"cmd.exe /c echo ") + texts[random.Below(5)];
    } else if (kind == "child") {
        static const unsigned sleeps[] = {0, 20, 60, 200};
        longest = sleeps[random.Below(4)];
        line = child + L"-o out -e err -s " + std::to_wstring(longest) + L" " + std::to_wstring(random.Below(4));
    } else if (kind == "child-bytes") {
        static const wchar_t* bytes[] = {L"FFFE00D8", L"C0AF", L"E282AC", L"D0DF", L"00", L"0D0A"};
        line = child + L"-x " + bytes[random.Below(6)] + L" 0";
    } else if (kind == "child-flood") {
        longest = 5000;
        line = child + L"-n 17000000 0";
    } else if (kind == "child-grandchild") {
        longest = 200;
        line = child + L"-g 200 0";
    } else if (kind == "missing") {
        line = L"\"" + context.scratch + L"missing.exe\"";
    } else if (kind == "missing-folder") {
        line = context.scratch + L"no such\\x.exe";
    } else if (kind == "folder") {
        line = L"\"" + context.scratch + L"\"";
    } else if (kind == "document") {
        line = L"\"" + context.scratch + L"doc.txt\"";
    } else if (kind == "blank") {
        line = L"   ";
    } else if (kind == "over-32k") {
        line = L"cmd /c exit 0" + std::wstring(40000, L' ');
    } else if (kind == "64k") {
        return Drawn{Repeated(L"x", k64k), kind};
    } else if (kind == "surrogate") {
        line = L"\xD800";
    } else if (kind == "line-end") {
        line = L"cmd /c exit 3\r\n";
    } else if (kind == "unset-variable") {
        line = L"%ARVIK_FUZZ_UNSET%";
    } else if (kind == "quoted-program") {
        line = L"\"cmd\" /c exit 5";
    }
    return Drawn{MakeText(line), kind};
}

// URLs -------------------------------------------------------------------------

Drawn DrawUrl(FuzzRandom& random, const FuzzContext& context, bool mayStall, bool& stalls, bool calm) {
    struct Shape {
        const char* kind;
        unsigned weight;
        bool stalls;
    };
    static const Shape shapes[] = {
        {"path", 45, false},         {"scheme-case", 3, false},   {"https-plain", 3, true},
        {"no-scheme", 3, false},     {"ftp", 2, false},           {"file", 2, false},
        {"mailto", 1, false},        {"javascript", 1, false},    {"no-host", 3, false},
        {"empty-host", 2, false},    {"closed-port", 4, false},   {"userinfo", 3, false},
        {"userinfo-empty", 1, false}, {"port-0", 1, false},       {"port-65536", 2, false},
        {"port-99999", 1, false},    {"port-negative", 1, false}, {"port-empty", 1, true},
        {"port-zeros", 1, false},    {"port-letters", 1, false},  {"64k-path", 2, false},
        {"escapes", 4, false},
        {"query", 3, false},         {"ctl-path", 2, false},      {"blank-path", 2, false},
        {"cyrillic-path", 2, false}, {"surrogate-path", 2, false}, {"backslash", 2, false},
        {"no-path", 2, false},       {"hostile", 6, false},
    };
    struct Path {
        const char* path;
        unsigned weight;
        bool stalls;
    };
    static const Path paths[] = {
        {"/ok", 30, false},          {"/cp1251", 5, false},        {"/koi8", 3, false},
        {"/unknown-charset", 3, false}, {"/empty", 4, false},      {"/404", 4, false},
        {"/500", 3, false},          {"/64k", 4, false},           {"/redirect", 5, false},
        {"/redirect-loop", 3, false}, {"/redirect-closed", 3, false}, {"/redirect-ftp", 2, false},
        {"/redirect-https", 2, true}, {"/redirect-none", 2, false}, {"/garbage", 3, false},
        {"/short", 3, false},        {"/echo", 6, false},          {"/big", 1, false},
        {"/hang", 3, true},          {"/unfinished", 2, true},
    };
    std::wstring port = std::to_wstring(context.port);
    std::wstring base = L"http://127.0.0.1:" + port;
    for (;;) {
        unsigned weights[sizeof shapes / sizeof shapes[0]];
        for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) weights[i] = shapes[i].weight;
        const Shape& shape = shapes[random.Weighted(weights, sizeof shapes / sizeof shapes[0])];
        if (shape.stalls && !mayStall) continue;
        if (calm && std::string(shape.kind) != "path") continue;
        stalls = shape.stalls;
        std::string kind = shape.kind;
        std::wstring url;
        if (kind == "path") {
            unsigned pathWeights[sizeof paths / sizeof paths[0]];
            for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i)
                pathWeights[i] = (paths[i].stalls && !mayStall) || (calm && paths[i].stalls) ? 0 : paths[i].weight;
            const Path& path = paths[random.Weighted(pathWeights, sizeof paths / sizeof paths[0])];
            stalls = path.stalls;
            std::wstring text;
            for (const char* p = path.path; *p; ++p) text += static_cast<wchar_t>(*p);
            return Drawn{MakeText(base + text), "path" + std::string(path.path)};
        }
        if (kind == "scheme-case") url = L"HtTp://127.0.0.1:" + port + L"/ok";
        else if (kind == "https-plain") url = L"https://127.0.0.1:" + port + L"/ok";
        else if (kind == "no-scheme") url = L"127.0.0.1:" + port + L"/ok";
        else if (kind == "ftp") url = L"ftp://127.0.0.1/";
        else if (kind == "file") url = L"file:///C:/windows/win.ini";
        else if (kind == "mailto") url = L"mailto:fuzz@127.0.0.1";
        else if (kind == "javascript") url = L"javascript:alert(1)";
        else if (kind == "no-host") url = L"http://";
        else if (kind == "empty-host") url = L"http://:" + port + L"/ok";
        else if (kind == "closed-port") url = L"http://127.0.0.1:" + std::to_wstring(context.closedPort) + L"/";
        else if (kind == "userinfo") url = L"http://user:secret@127.0.0.1:" + port + L"/ok";
        else if (kind == "userinfo-empty") url = L"http://@127.0.0.1:" + port + L"/ok";
        else if (kind == "port-0") url = L"http://127.0.0.1:0/ok";
        else if (kind == "port-65536") url = L"http://127.0.0.1:65536/ok";
        else if (kind == "port-99999") url = L"http://127.0.0.1:99999/ok";
        else if (kind == "port-negative") url = L"http://127.0.0.1:-1/ok";
        else if (kind == "port-empty") url = L"http://127.0.0.1:/ok";
        else if (kind == "port-zeros") url = L"http://127.0.0.1:000" + port + L"/ok";
        else if (kind == "port-letters") url = L"http://127.0.0.1:abc/ok";
        else if (kind == "64k-path") return Drawn{Repeated(L"a", k64k, base + L"/"), kind};
        else if (kind == "escapes") url = base + L"/ok%20x%00%zz%%%E2%82%AC";
        else if (kind == "query") url = base + L"/ok?x=1&y=%00#fragment";
        else if (kind == "ctl-path") url = base + L"/ok\r\nX-Injected: 1";
        else if (kind == "blank-path") url = base + L"/o k";
        else if (kind == "cyrillic-path") url = base + L"/путь";
        else if (kind == "surrogate-path") url = base + L"/\xD800";
        else if (kind == "backslash") url = base + L"\\ok";
        else if (kind == "no-path") url = base;
        else return Draw(Hostile(), random, context);
        return Drawn{MakeText(url), kind};
    }
}

void PrepareTexts(const FuzzContext& context) {
    for (const Entry& entry : Hostile()) entry.make(context);
    for (const Entry& entry : Words()) entry.make(context);
    for (Pool pool : {Pool::PropName, Pool::GetEnvName, Pool::PutEnvName, Pool::Switch, Pool::CaptureEncoding,
                      Pool::FileEncoding, Pool::WriteMode, Pool::TransferMode, Pool::Method, Pool::Headers,
                      Pool::Folder, Pool::HashAlgorithm, Pool::JsonText, Pool::JsonPath, Pool::RegKey, Pool::RegValue, Pool::RegView,
                      Pool::RegType, Pool::RegData, Pool::FileSort, Pool::IniName,
                      Pool::ProcessMask, Pool::ProcessName})
        for (const Entry& entry : Own(pool).entries) entry.make(context);
    for (const Leaf& leaf : kLeaves)
        if (leaf.make) leaf.make(context);
    Repeated(L"a", k64k, L"http://127.0.0.1:" + std::to_wstring(context.port) + L"/");
}
