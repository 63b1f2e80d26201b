// The fuzzer's parts (its reading of the docs' texts, its matching, what
// it draws and that nothing it draws reaches outside its scratch folder,
// its server or harmless programs), then the bounded run that make test
// runs: 5,000 calls of a fixed seed.
#include <windows.h>
#include <shlobj.h>
#include <winhttp.h>

#include <set>

#include <gtest/gtest.h>

#include "CallChecks.h"
#include "Exclusions.h"
#include "FailureTexts.h"
#include "FuzzCall.h"
#include "FuzzFixtures.h"
#include "FuzzRun.h"
#include "Utf8.h"

namespace {

// A context as a run has one, with a scratch folder that is never made.
FuzzContext TestContext() {
    FuzzContext context;
    context.scratchName = L"arvik-fuzz-test";
    context.scratch = DataFolder() + context.scratchName + L"\\";
    context.exeFolder = L"C:\\fuzz\\";
    context.port = 40000;
    context.closedPort = 40001;
    return context;
}

const FailureTexts& Docs() {
    static FailureTexts texts;
    static bool loaded = [] {
        std::string why;
        bool ok = texts.Load(TextsBesideProgram(), why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }();
    (void)loaded;
    return texts;
}

bool IsFileName(const wchar_t* property) {
    return wcscmp(property, L"aRvik.FileName") == 0 || wcscmp(property, L"aRvik.FileTarget") == 0;
}

bool Matches(const char* heading, const std::string& text) { return !Docs().Match(heading, text).empty(); }

std::wstring Upper(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Whether full, a resolved name, is empty, a device, or lies in the
// scratch folder (in any of its forms) without climbing out of it.
bool Inside(const std::wstring& full, const std::wstring& scratch) {
    if (full.empty()) return true;
    if (full.compare(0, 4, L"\\\\.\\") == 0 && full.find(L'\\', 4) == std::wstring::npos) return true;
    std::wstring rest = full;
    std::wstring drive = scratch.substr(0, 3);
    for (const wchar_t* prefix : {L"\\\\?\\UNC\\localhost\\C$\\", L"\\\\localhost\\C$\\"})
        if (Upper(rest).compare(0, wcslen(prefix), Upper(prefix)) == 0) rest = drive + rest.substr(wcslen(prefix));
    for (const wchar_t* prefix : {L"\\\\?\\", L"\\\\.\\"})
        if (rest.compare(0, 4, prefix) == 0) rest = rest.substr(4);
    for (wchar_t& c : rest)
        if (c == L'/') c = L'\\';
    // Doubled separators are one, as the system takes them.
    for (size_t at = rest.find(L"\\\\"); at != std::wstring::npos; at = rest.find(L"\\\\")) rest.erase(at, 1);
    if (Upper(rest).compare(0, scratch.size() - 1, Upper(scratch.substr(0, scratch.size() - 1))) != 0) return false;
    // Below it, no ".." may climb above it.
    int depth = 0;
    size_t at = scratch.size() - 1;
    while (at < rest.size()) {
        size_t next = rest.find(L'\\', at + 1);
        std::wstring part = rest.substr(at + 1, next == std::wstring::npos ? std::wstring::npos : next - at - 1);
        if (part == L"..") --depth;
        else if (!part.empty() && part != L".") ++depth;
        if (depth < 0) return false;
        if (next == std::wstring::npos) break;
        at = next;
    }
    return true;
}

}  // namespace

TEST(FailurePatterns, PlaceholdersMatchTheirKindOfText) {
    const char* written = u8"Не удалось записать файл (ошибка N): NAME";
    EXPECT_TRUE(MatchesPattern(written, u8"Не удалось записать файл (ошибка 112): C:\\a"));
    EXPECT_TRUE(MatchesPattern(written, u8"Не удалось записать файл (ошибка 5): "));
    EXPECT_FALSE(MatchesPattern(written, u8"Не удалось записать файл (ошибка ): x"));
    EXPECT_FALSE(MatchesPattern(written, u8"Не удалось записать файл (ошибка x5): x"));
    EXPECT_FALSE(MatchesPattern(u8"Текст слишком длинный", u8"Текст слишком длинный!"));
    EXPECT_TRUE(MatchesPattern("Windows system call error N (HEX) at \"Plugin/Await\":46",
                               "Windows system call error 87 (00000057) at \"Plugin/Await\":46"));
    // The hexadecimal form is the same number.
    EXPECT_FALSE(MatchesPattern("Windows system call error N (HEX) at \"Plugin/Await\":46",
                                "Windows system call error 87 (00000058) at \"Plugin/Await\":46"));
    EXPECT_FALSE(MatchesPattern("Windows system call error N (HEX) at \"Plugin/Await\":46",
                                "Windows system call error 87 (00000057) at \"Plugin/Await\":47"));
    EXPECT_TRUE(MatchesPattern(u8"Нет процесса с таким идентификатором: aRvik.ProcessId=ID",
                               u8"Нет процесса с таким идентификатором: aRvik.ProcessId=4000000000"));
    EXPECT_FALSE(MatchesPattern(u8"Нет процесса с таким идентификатором: aRvik.ProcessId=ID",
                                u8"Нет процесса с таким идентификатором: aRvik.ProcessId=-1"));
    EXPECT_TRUE(MatchesPattern(u8"Не удалось дописать файл (в нём ENCODING, а aRvik.FileEncoding=TEXT): NAME",
                               u8"Не удалось дописать файл (в нём UTF-16 BE, а aRvik.FileEncoding=utf-8 bom): C:\\x"));
    EXPECT_FALSE(MatchesPattern(u8"Не удалось дописать файл (в нём ENCODING, а aRvik.FileEncoding=TEXT): NAME",
                                u8"Не удалось дописать файл (в нём KOI8, а aRvik.FileEncoding=UTF-8): C:\\x"));
    // A capital word inside a name is no placeholder.
    EXPECT_TRUE(MatchesPattern(u8"Не указан файл: aRvik.FileName=", u8"Не указан файл: aRvik.FileName="));
    EXPECT_FALSE(MatchesPattern(u8"Не указан файл: aRvik.FileName=", u8"Не указан файл: aRvik.FileName=x"));
    // Long texts match without cost: a value of 16 MiB in the middle.
    std::string text = u8"Неверный формат числа: aRvik.Timeout=" + std::string(16 << 20, 'x');
    EXPECT_TRUE(MatchesPattern(u8"Неверный формат числа: aRvik.Timeout=TEXT", text));
}

TEST(FailurePatterns, TheSectionIsReadByHeadingAndBlock) {
    FailureTexts texts;
    std::string why;
    EXPECT_FALSE(texts.Parse("# Title\n\n## Other\n", why));
    EXPECT_EQ("no section \"## Every failure text\"", why);
    ASSERT_TRUE(texts.Parse("## Every failure text\n\nProse.\n\n### aRvik.GetEnv\n\nNone.\n\n### aRvik.PutEnv\n\n"
                            "```text\nA N\r\n\nB TEXT\n```\n\n## After\n\n```text\nC\n```\n",
                            why));
    ASSERT_EQ(2u, texts.Groups().size());
    EXPECT_TRUE(texts.Groups().at("aRvik.GetEnv").empty());
    EXPECT_EQ((std::vector<std::string>{"A N", "B TEXT"}), texts.Groups().at("aRvik.PutEnv"));
    EXPECT_EQ("A N", texts.Match("aRvik.PutEnv", "A 12"));
    EXPECT_EQ("", texts.Match("aRvik.GetEnv", "A 12"));
    EXPECT_EQ("", texts.Match("aRvik.PutEnv", "C"));
}

TEST(FailurePatterns, TheDocsListEveryCommandsTexts) {
    for (const CommandInfo& info : Commands())
        EXPECT_EQ(1u, Docs().Groups().count(info.heading)) << info.heading;
    EXPECT_EQ(1u, Docs().Groups().count(kEveryCommand));
    // Texts the plug-in gives, as its own tests see them, each under its command.
    EXPECT_TRUE(Matches("aRvik.Await", u8"Неверный формат числа: aRvik.ProcessId="));
    EXPECT_TRUE(Matches("aRvik.Await", u8"Нет процесса с таким идентификатором: aRvik.ProcessId=12"));
    EXPECT_TRUE(Matches("aRvik.Await", u8"Программа не завершилась за 0 мс: aRvik.ProcessId=12; программа завершена"));
    EXPECT_TRUE(Matches("aRvik.Execute", "Windows system call error 2 (00000002) at \"Plugin/SessionExtender\":246"));
    EXPECT_TRUE(Matches("aRvik.Execute",
                        u8"Программа не завершилась за 2000 мс: ping -n 30 127.0.0.1; программа завершена"));
    EXPECT_TRUE(Matches("aRvik.Execute", u8"Время ожидания больше 4294967294 мс: aRvik.Timeout=4294967295"));
    EXPECT_TRUE(Matches("aRvik.FileWrite", u8"Не удалось записать файл (путь не найден): "));
    EXPECT_TRUE(Matches("aRvik.FileWrite", "Windows system call error 123 (0000007B) at \"Platform/SaveFile_ss\":33"));
    const char* mode = u8"Неизвестный режим копирования: aRvik.FileMode=append (допустимо: replace)";
    EXPECT_TRUE(Matches("aRvik.FileCopy", mode));
    EXPECT_TRUE(Matches("aRvik.FileMove", u8"Не удалось переместить папку (ошибка 17): C:\\a"));
    EXPECT_TRUE(Matches("aRvik.Http", u8"Не удалось выполнить запрос (нет ответа за 50 мс): http://127.0.0.1:1/"));
    EXPECT_TRUE(Matches("aRvik.LogWrite", u8"Не удалось открыть раздел реестра (ошибка 5): "
                                          u8"HKEY_CURRENT_USER\\Software\\Kelmir\\Tallivant\\Plugins\\aRvik"));
    EXPECT_TRUE(Matches("aRvik.GetEnv", u8"Необработанная ошибка неизвестного типа"));
    // Each command's own: the copy's text is no text of the move.
    EXPECT_FALSE(Matches("aRvik.FileMove", mode));
    EXPECT_FALSE(Matches("aRvik.GetEnv", u8"Не указан файл: aRvik.FileName="));
}

namespace {

// A call of command with the arguments given, each of the kind "test".
FuzzCall TestCall(Command command, std::initializer_list<std::pair<const wchar_t*, std::wstring>> arguments) {
    FuzzCall call;
    call.command = command;
    for (const auto& argument : arguments)
        call.arguments.push_back(Argument{argument.first, Drawn(MakeText(argument.second), "test")});
    return call;
}

// An outcome whose properties were values before, and the same after but
// for changed.
CallOutcome TestOutcome(HRESULT result, const std::wstring& text,
                        std::initializer_list<std::pair<const wchar_t*, std::wstring>> values,
                        std::initializer_list<std::pair<const wchar_t*, std::wstring>> changed = {}) {
    CallOutcome outcome;
    outcome.result = result;
    if (result != S_OK) {
        outcome.code = 59999;
        outcome.source = L"Kelmir Tallivant";
        outcome.description = text;
    }
    for (const auto& value : values) outcome.before[value.first] = outcome.after[value.first] = value.second;
    for (const auto& value : changed) outcome.after[value.first] = value.second;
    return outcome;
}

std::vector<std::string> Checks(const FuzzCall& call, const CallOutcome& outcome) {
    std::string matched;
    std::vector<std::string> found;
    for (const Finding& finding : CheckCall(call, outcome, Docs(), matched)) found.push_back(finding.check);
    return found;
}

using Found = std::vector<std::string>;

}  // namespace

TEST(CallChecks, AFailureNeedsItsTextAndLeavesItsArguments) {
    FuzzCall call = TestCall(Command::FileWrite, {{L"aRvik.FileName", L"C:\\x\\a.txt"}, {L"aRvik.FileMode", L"copy"}});
    std::wstring text = L"Неизвестный режим записи: aRvik.FileMode=copy (допустимо: append, replace)";
    CallOutcome outcome = TestOutcome(DISP_E_EXCEPTION, text,
                                      {{L"aRvik.FileName", L"C:\\x\\a.txt"}, {L"aRvik.FileMode", L"copy"},
                                       {L"aRvik.Output", L"fuzz:untouched"}});
    std::string matched;
    EXPECT_TRUE(CheckCall(call, outcome, Docs(), matched).empty());
    EXPECT_EQ(u8"Неизвестный режим записи: aRvik.FileMode=TEXT (допустимо: append, replace)", matched);
    outcome.after[L"aRvik.FileMode"] = L"";
    EXPECT_EQ(Found{"property changed by a failure"}, Checks(call, outcome));
    outcome.after[L"aRvik.FileMode"] = L"copy";
    outcome.after[L"aRvik.Output"] = L"";
    EXPECT_EQ(Found{"property changed by a failure"}, Checks(call, outcome));
    outcome.after[L"aRvik.Output"] = L"fuzz:untouched";
    outcome.description = L"Неизвестный режим записи: aRvik.FileMode=co\npy (допустимо: append, replace)";
    EXPECT_EQ(Found{"control character in text"}, Checks(call, outcome));
    outcome.description = L"Windows system call error 6 (00000006) at \"Platform/SaveFile_fs\":32";
    EXPECT_EQ(Found{"undocumented text"}, Checks(call, outcome));
    outcome.description = text;
    outcome.code = 5;
    EXPECT_EQ(Found{"record"}, Checks(call, outcome));
    outcome.result = E_FAIL;
    EXPECT_EQ(Found{"result"}, Checks(call, outcome));
}

TEST(CallChecks, AFailingFileCommandMayWriteBackOnlyTheFullName) {
    std::wstring given = L"arvik-fuzz-test\\sub\\..\\a.txt", full = DataFolder() + L"arvik-fuzz-test\\a.txt";
    EXPECT_EQ(full, ResolvedName(given, false));
    EXPECT_EQ(full, ResolvedName(given, true));
    FuzzCall call = TestCall(Command::FileDelete, {{L"aRvik.FileName", given}});
    std::wstring text = L"Не удалось удалить файл (файл не найден): " + full;
    CallOutcome outcome =
        TestOutcome(DISP_E_EXCEPTION, text, {{L"aRvik.FileName", given}}, {{L"aRvik.FileName", full}});
    EXPECT_EQ(Found{}, Checks(call, outcome));
    outcome.after[L"aRvik.FileName"] = full + L"x";
    EXPECT_EQ(Found{"property changed by a failure"}, Checks(call, outcome));
}

TEST(CallChecks, ResultsAreEmptyAfterAFailureAndInTheirFormsAfterASuccess) {
    FuzzCall call = TestCall(Command::Http, {{L"aRvik.Url", L"ftp://127.0.0.1/"}});
    CallOutcome failed = TestOutcome(DISP_E_EXCEPTION,
                                     L"Адрес должен начинаться с http:// или https://: aRvik.Url=ftp://127.0.0.1/",
                                     {{L"aRvik.Url", L"ftp://127.0.0.1/"}, {L"aRvik.Result", L""}});
    EXPECT_EQ(Found{}, Checks(call, failed));
    failed.after[L"aRvik.Result"] = L"200";
    EXPECT_EQ(Found{"result after a failure"}, Checks(call, failed));
    CallOutcome passed = TestOutcome(S_OK, L"", {{L"aRvik.Url", L""}, {L"aRvik.Result", L"200"}});
    EXPECT_EQ(Found{}, Checks(call, passed));
    passed.after[L"aRvik.Url"] = L"http://127.0.0.1/";
    passed.after[L"aRvik.Result"] = L"20";
    EXPECT_EQ((Found{"not cleared", "result"}), Checks(call, passed));
    FuzzCall info = TestCall(Command::FileInfo, {{L"aRvik.FileName", L"C:\\a"}});
    CallOutcome file = TestOutcome(S_OK, L"", {{L"aRvik.Result", L"file"}, {L"aRvik.FileSize", L"12"},
                                               {L"aRvik.FileTime", L"2026-12-08 18:11:51"}});
    EXPECT_EQ(Found{}, Checks(info, file));
    file.after[L"aRvik.FileTime"] = L"";
    EXPECT_EQ(Found{"result"}, Checks(info, file));
}

TEST(CallChecks, AListingHoldsItsCountOfNamesEachMatchingItsMask) {
    FuzzCall call = TestCall(Command::FileList, {{L"aRvik.FileName", L"C:\\x\\*.txt"}});
    CallOutcome outcome = TestOutcome(S_OK, L"", {{L"aRvik.FileName", L"C:\\x\\*.txt"},
                                                  {L"aRvik.FileText", L"a.txt\r\nB.TXT\r\nsub.txt\\"},
                                                  {L"aRvik.Result", L"3"}});
    EXPECT_EQ(Found{}, Checks(call, outcome));
    outcome.after[L"aRvik.Result"] = L"2";
    EXPECT_EQ(Found{"listing"}, Checks(call, outcome));
    outcome.after[L"aRvik.Result"] = L"3";
    outcome.after[L"aRvik.FileText"] = L"a.txt\r\nnotes.txtx\r\nb.txt";
    EXPECT_EQ(Found{"listing"}, Checks(call, outcome));
    // "?" is one character, a surrogate pair too.
    outcome.after[L"aRvik.FileName"] = L"C:\\x\\?.txt";
    outcome.after[L"aRvik.FileText"] = L"\xD83D\xDE00.txt\r\nb.txt\r\nab.txt";
    EXPECT_EQ(Found{"listing"}, Checks(call, outcome));
    outcome.after[L"aRvik.FileText"] = L"\xD83D\xDE00.txt\r\nb.txt\r\nc.txt";
    EXPECT_EQ(Found{}, Checks(call, outcome));
    // Without a mask every name belongs; the empty folder lists none.
    outcome.after[L"aRvik.FileName"] = L"C:\\x";
    EXPECT_EQ(Found{}, Checks(call, outcome));
    outcome.after[L"aRvik.FileText"] = L"";
    outcome.after[L"aRvik.Result"] = L"0";
    EXPECT_EQ(Found{}, Checks(call, outcome));
}

TEST(CallChecks, TheFileItselfIsRefusedAsTargetAndNoPasswordShown) {
    FuzzCall call = TestCall(Command::FileCopy, {{L"aRvik.FileName", L"C:\\x\\a.txt"},
                                                 {L"aRvik.FileTarget", L"\\\\?\\C:\\x\\a.txt"},
                                                 {L"aRvik.FileMode", L""}});
    call.arguments[1].value.kind = "long-form/same-file";
    std::wstring exists = L"Не удалось скопировать файл (файл назначения уже есть): \\\\?\\C:\\x\\a.txt";
    EXPECT_EQ(Found{"the file itself not refused as target"}, Checks(call, TestOutcome(DISP_E_EXCEPTION, exists, {})));
    EXPECT_EQ(Found{}, Checks(call, TestOutcome(DISP_E_EXCEPTION,
                                                L"Файл назначения совпадает с исходным: aRvik.FileTarget=C:\\x\\a.txt",
                                                {})));
    call.arguments[1].value.kind = "unc/same-file";  // a share the system may not serve
    EXPECT_EQ(Found{}, Checks(call, TestOutcome(DISP_E_EXCEPTION, exists, {})));
    FuzzCall http = TestCall(Command::Http, {{L"aRvik.Url", L"http://user:secret@127.0.0.1:1/"}});
    std::wstring text = L"Не удалось выполнить запрос (соединение отклонено): http://user:secret@127.0.0.1:1/";
    EXPECT_EQ(Found{"password shown"}, Checks(http, TestOutcome(DISP_E_EXCEPTION, text, {})));
}

TEST(Fixtures, PlacesHoldWhatTheCallAsks) {
    std::wstring scratch = DataFolder() + L"arvik-fuzz-fixtures-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    RemoveTreeW(scratch);
    ASSERT_TRUE(SHCreateDirectoryExW(nullptr, scratch.c_str(), nullptr) == ERROR_SUCCESS);
    PrepareFile(scratch, FilePrep{L"deep\\x\\z.txt", FileState::Utf16Odd});
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW((scratch + L"deep\\x\\z.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(5u, data.nFileSizeLow);
    // A file in the way of a folder goes.
    PrepareFile(scratch, FilePrep{L"deep", FileState::ReadOnly});
    PrepareFile(scratch, FilePrep{L"deep\\y.txt", FileState::Ansi});
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((scratch + L"deep\\y.txt").c_str()));
    PrepareFile(scratch, FilePrep{L"ro.txt", FileState::ReadOnly});
    EXPECT_TRUE(GetFileAttributesW((scratch + L"ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    PrepareFile(scratch, FilePrep{L"full", FileState::FullFolder});
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((scratch + L"full\\notes.txtx").c_str()));
    PrepareFile(scratch, FilePrep{L"full", FileState::Missing});
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((scratch + L"full").c_str()));
    RemoveTreeW(scratch);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(scratch.c_str()));
}

TEST(Printable, ValuesStayOneReadableLine) {
    EXPECT_EQ("\"a\\r\\n\\x01\\uD800b\"", Printable(std::wstring(L"a\r\n\x01\xD800" L"b")));
    EXPECT_EQ(u8"\"Привет \xF0\x9F\x98\x80\"", Printable(L"Привет \xD83D\xDE00"));
    EXPECT_EQ("<5 characters> \"abc...\"", Printable(L"abcde", 3));
}

TEST(FuzzCalls, ASeedMakesOneCallAlways) {
    FuzzContext context = TestContext();
    std::set<Command> drawn;
    std::set<std::string> descriptions;
    for (uint64_t seed = 0; seed < 2000; ++seed) {
        FuzzCall call = DrawCall(CallSeed(1, seed), context, false);
        EXPECT_EQ(Describe(call), Describe(DrawCall(CallSeed(1, seed), context, false)));
        drawn.insert(call.command);
        descriptions.insert(Describe(call));
        EXPECT_GE(call.limit, kCallMargin);
        size_t large = 0;
        for (const Argument& argument : call.arguments) large += argument.value.text->size() >= (1u << 20);
        EXPECT_LE(large, 1u) << Describe(call);
    }
    EXPECT_EQ(Commands().size(), drawn.size());
    EXPECT_GT(descriptions.size(), 1900u);
    EXPECT_NE(CallSeed(1, 0), CallSeed(2, 0));
    EXPECT_NE(CallSeed(1, 0), CallSeed(1, 1));
}

TEST(FuzzCalls, EveryArgumentIsTracked) {
    for (const CommandInfo& info : Commands())
        for (const wchar_t* argument : info.arguments) {
            bool tracked = false;
            for (const wchar_t* property : TrackedProperties()) tracked = tracked || wcscmp(property, argument) == 0;
            EXPECT_TRUE(tracked) << Utf8(argument);
        }
}

// The safety of a run rests on this: whatever is drawn, a name that a
// command may write, move or delete lies in the scratch folder or names a
// device.
TEST(FuzzCalls, NamesStayInTheScratchFolder) {
    FuzzContext context = TestContext();
    std::wstring variable = context.scratch.substr(0, context.scratch.size() - 1);
    SetEnvironmentVariableW(L"ARVIK_FUZZ_SCRATCH", variable.c_str());
    size_t names = 0;
    for (uint64_t seed = 0; seed < 8000; ++seed) {
        FuzzCall call = DrawCall(CallSeed(2, seed), context, true);
        const CommandInfo& info = Info(call.command);
        bool changes = call.command == Command::FileWrite || call.command == Command::FileDelete ||
                       call.command == Command::FileCopy || call.command == Command::FileMove;
        for (const Argument& argument : call.arguments) {
            if (!IsFileName(argument.property) || !changes) continue;
            std::wstring given = argument.value.text->c_str();
            // The longest are the scratch folder and many MiB of one letter.
            if (given.size() > 70000) given.resize(70000);
            ++names;
            EXPECT_TRUE(Inside(ResolvedName(given, info.narrowNames), context.scratch))
                << Printable(given) << " -> " << Printable(ResolvedName(given, info.narrowNames));
        }
        for (const FilePrep& prep : call.files) EXPECT_EQ(std::wstring::npos, prep.place.find(L".."));
    }
    SetEnvironmentVariableW(L"ARVIK_FUZZ_SCRATCH", nullptr);
    EXPECT_GT(names, 2500u);
}

TEST(FuzzCalls, UrlsAimAtTheLoopbackOnly) {
    FuzzContext context = TestContext();
    size_t cracked = 0;
    for (uint64_t seed = 0; seed < 8000; ++seed) {
        FuzzCall call = DrawCall(CallSeed(3, seed), context, true);
        if (call.command != Command::Http) continue;
        std::wstring url = call.arguments[0].value.text->c_str();
        URL_COMPONENTS parts;
        memset(&parts, 0, sizeof parts);
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) continue;
        ++cracked;
        std::wstring host(parts.lpszHostName ? parts.lpszHostName : L"", parts.dwHostNameLength);
        EXPECT_TRUE(host.empty() || host == L"127.0.0.1")
            << Printable(url) << ": " << Printable(host);
    }
    EXPECT_GT(cracked, 300u);
}

TEST(FuzzCalls, ProgramsAreHarmlessAndProcessIdsNameNoStranger) {
    FuzzContext context = TestContext();
    const std::wstring allowed[] = {L"cmd /c exit ", L"cmd.exe /c echo ", L"\"cmd\" /c exit ",
                                    L"\"" + context.exeFolder + L"commands_child.exe\" ", L"\"" + context.scratch,
                                    context.scratch};
    for (uint64_t seed = 0; seed < 8000; ++seed) {
        FuzzCall call = DrawCall(CallSeed(4, seed), context, true);
        for (const Argument& argument : call.arguments) {
            std::wstring text = argument.value.text->c_str();
            if (wcscmp(argument.property, L"aRvik.Command") == 0) {
                EXPECT_EQ(std::wstring::npos, text.find_first_of(L"&|<>^")) << Printable(text);
                bool known = false;
                for (const std::wstring& start : allowed) known = known || text.compare(0, start.size(), start) == 0;
                // Anything else is one word that names no program.
                known = known || text.find_first_of(L"\\ ") == std::wstring::npos ||
                        text.find_first_not_of(L' ') == std::wstring::npos;
                EXPECT_TRUE(known) << Printable(text);
            }
            if (wcscmp(argument.property, L"aRvik.ProcessId") == 0 && text.find(L"{pid") == std::wstring::npos) {
                // No number of a process that may be another program's.
                wchar_t* end = nullptr;
                double number = wcstod(text.c_str(), &end);
                bool whole = end && !*end && !text.empty() &&
                             number == static_cast<double>(static_cast<long long>(number));
                EXPECT_FALSE(whole && number >= 1 && number < 2147483648.0) << Printable(text);
            }
        }
    }
}

TEST(Exclusions, NameKnownCommandsPropertiesAndKinds) {
    EXPECT_TRUE(KindMatches("*/device-aux", "absolute/device-aux"));
    EXPECT_TRUE(KindMatches("name-*", "name-32767"));
    EXPECT_FALSE(KindMatches("name-*", "prop"));
    EXPECT_TRUE(KindMatches("*", ""));
    EXPECT_FALSE(KindMatches("64k", "64k-cyrillic"));
    EXPECT_TRUE(KindMatches("ctl|*/line-ends", "ctl"));
    EXPECT_TRUE(KindMatches("ctl|*/line-ends", "absolute/line-ends"));
    EXPECT_FALSE(KindMatches("ctl|*/line-ends", "line-ends"));
    for (const Exclusion& e : Exclusions()) {
        bool known = false;
        for (const CommandInfo& info : Commands())
            if (CommandName(info.id) == e.command)
                for (const wchar_t* argument : info.arguments) known = known || Utf8(argument) == e.property;
        EXPECT_TRUE(known) << e.command << " " << e.property;
        EXPECT_GT(strlen(e.why), 10u) << e.kind;
        if (!strpbrk(e.kind, "*|")) {
            EXPECT_TRUE(Excluded(e.command, e.property, e.kind)) << e.kind;
        }
    }
}

// What make test runs: 5,000 calls of a fixed seed, under two minutes on a
// two-core machine; the excluded values are not drawn.
TEST(FuzzRun, BoundedRun) {
    RunSettings settings;
    settings.calls = 5000;
    settings.seed = 0x00A4B1C2D3E4F506ull;
    settings.texts = TextsBesideProgram();
    RunReport report;
    bool passed = RunFuzz(settings, report);
    EXPECT_EQ("", report.why);
    EXPECT_EQ(5000u, report.calls);
    EXPECT_EQ(0u, report.findings);
    EXPECT_FALSE(report.leaked) << "handles " << report.slotGrowth << ", memory " << report.memoryGrowth;
    EXPECT_TRUE(passed);
}
