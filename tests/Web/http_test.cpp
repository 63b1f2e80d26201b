// aRvik.Http against servers of the test's own on 127.0.0.1: a GET, a POST
// with a Cyrillic body and a header, statuses, the charsets, a chunked and
// a cut body, a body that trickles, a server that never answers and one
// that answers before the body, a closed port, redirects (to a second
// server: another origin), the addresses with a name and password, and the
// arguments it refuses before anything is sent.
#include <winsock2.h>

#include "Commands/CommandsTest.h"

#include <mutex>

#include "LocalHttpServer.h"
#include "Web/Redirect.h"

namespace {

// "Привет" in Windows-1251 and in UTF-8, as the server sends it.
const char kCp1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
const char kUtf8[] = u8"Привет";

// The chunked body: 1 MiB of the digits, sent in pieces of 64 KiB.
std::string Digits(size_t size) {
    std::string text(size, '0');
    for (size_t k = 0; k < size; ++k) text[k] = static_cast<char>('0' + k % 10);
    return text;
}

std::string Chunked(const std::string& body) {
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[16];
    for (size_t at = 0; at < body.size(); at += 65536) {
        std::string piece = body.substr(at, 65536);
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        answer += size + piece + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

// A port on which nothing listens: one the system gave and took back.
unsigned short ClosedPort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(s);
    return ntohs(address.sin_port);
}

const wchar_t* const kArguments[] = {L"aRvik.Url", L"aRvik.Method", L"aRvik.Body", L"aRvik.Headers",
                                     L"aRvik.Timeout"};

struct HttpTest : CommandTest {
    std::mutex mutex;
    std::vector<HttpExchange> requests;  // of both servers
    LocalHttpServer::Answer answer = [this](const HttpExchange& request) -> HttpReply {
        {
            std::lock_guard<std::mutex> hold(mutex);
            requests.push_back(request);
        }
        const std::string& path = request.path;
        if (path == "/hello") return HttpAnswer("200 OK", "Content-Type: text/plain\r\n", kUtf8);
        if (path == "/missing")
            return HttpAnswer("404 Not Found", "Content-Type: text/plain; charset=utf-8\r\n", u8"Нет страницы");
        if (path == "/cp1251")
            return HttpAnswer("200 OK", "Content-Type: text/html; charset=\"windows-1251\"\r\n", kCp1251);
        if (path == "/chunked") return Chunked(Digits(1 << 20));
        if (path == "/long") return HttpAnswer("200 OK", "", Digits((16 << 20) + 10));
        if (path == "/silent") return std::string();
        // Less than its length, then the end.
        if (path == "/cut") return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n0123456789");
        if (path == "/trickle") return HttpReply(HttpAnswer("200 OK", "", Digits(100)), 150);
        // /status/CODE?to=LOCATION
        if (path.compare(0, 8, "/status/") == 0)
            return HttpAnswer((path.substr(8, 3) + " Moved").c_str(), "Location: " + path.substr(15) + "\r\n", "");
        // /chain/LIMIT/N: to /chain/LIMIT/N+1 until N is LIMIT.
        unsigned limit = 0, n = 0;
        if (sscanf(path.c_str(), "/chain/%u/%u", &limit, &n) == 2)
            return n < limit ? HttpAnswer("302 Found", "Location: /chain/" + std::to_string(limit) + "/" +
                                                           std::to_string(n + 1) + "\r\n", "")
                             : HttpAnswer("200 OK", "", "done");
        return HttpAnswer("201 Created", "", "");
    };
    // /early answers before it reads the body, and closes.
    LocalHttpServer server{answer, 0, [](const HttpExchange& request) {
        return request.path == "/early" ? HttpAnswer("431 Request Header Fields Too Large", "", "too large")
                                        : std::string();
    }};
    LocalHttpServer other{answer};  // another port: another origin

    HttpTest() {
        EXPECT_EQ(0, server.error);
        EXPECT_EQ(0, other.error);
        Set(L"aRvik.Result", "old");
        Set(L"aRvik.Output", "old");
    }
    // The last request the server took.
    HttpExchange Last() {
        std::lock_guard<std::mutex> hold(mutex);
        return requests.empty() ? HttpExchange() : requests.back();
    }
    // Runs aRvik.Http, which must succeed and empty its arguments.
    void Runs() {
        ASSERT_EQ(S_OK, Command(L"aRvik.Http"));
        for (const wchar_t* name : kArguments) EXPECT_EQ("", Get(name)) << Narrow(name);
    }
    // Runs aRvik.Http, which must fail with reason, keep its arguments and
    // leave the results empty.
    void Fails(const std::string& reason) {
        std::string before[5];
        for (size_t k = 0; k < 5; ++k) before[k] = Get(kArguments[k]);
        Record record;
        ASSERT_EQ(DISP_E_EXCEPTION, Command(L"aRvik.Http", &record));
        EXPECT_EQ(59999, record.wCode);
        EXPECT_EQ(reason, Narrow(record.bstrDescription));
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(before[k], Get(kArguments[k])) << Narrow(kArguments[k]);
        EXPECT_EQ("", Get(L"aRvik.Result"));
        EXPECT_EQ("", Get(L"aRvik.Output"));
    }
};

}  // namespace

TEST_F(HttpTest, GetAndPostSendWhatTheScriptGaveAndReadTheBodyInItsCharset) {
    Set(L"aRvik.Url", server.Url("/hello"));
    Runs();
    EXPECT_EQ("200", Get(L"aRvik.Result"));
    EXPECT_EQ("Привет", Get(L"aRvik.Output"));  // no charset: UTF-8
    EXPECT_EQ("GET", Last().method);
    EXPECT_EQ("/hello", Last().path);

    Set(L"aRvik.Url", server.Url("/post?a=1"));
    Set(L"aRvik.Method", "POST");
    Set(L"aRvik.Body", "Сумма: 100\r\n");
    Set(L"aRvik.Headers", "X-Terminal: till 1\r\n\r\nAccept: text/plain\n");
    Runs();
    EXPECT_EQ("201", Get(L"aRvik.Result"));
    EXPECT_EQ("", Get(L"aRvik.Output"));
    HttpExchange post = Last();
    EXPECT_EQ("POST", post.method);
    EXPECT_EQ("/post?a=1", post.path);
    EXPECT_EQ(u8"Сумма: 100\r\n", post.body);
    EXPECT_NE(std::string::npos, post.headers.find("\r\nX-Terminal: till 1\r\n")) << post.headers;
    EXPECT_NE(std::string::npos, post.headers.find("\r\nAccept: text/plain\r\n")) << post.headers;
    EXPECT_NE(std::string::npos, post.headers.find("\r\nContent-Type: text/plain; charset=utf-8\r\n")) << post.headers;

    // A status other than success is the script's to judge.
    Set(L"aRvik.Url", server.Url("/missing"));
    Runs();
    EXPECT_EQ("404", Get(L"aRvik.Result"));
    EXPECT_EQ("Нет страницы", Get(L"aRvik.Output"));

    Set(L"aRvik.Url", server.Url("/cp1251"));
    Runs();
    EXPECT_EQ("Привет", Get(L"aRvik.Output"));
}

TEST_F(HttpTest, AChunkedBodyArrivesWholeAndALongOneIsCutAsCapturedOutput) {
    Set(L"aRvik.Url", server.Url("/chunked"));
    Runs();
    EXPECT_EQ("200", Get(L"aRvik.Result"));
    EXPECT_TRUE(Get(L"aRvik.Output") == Digits(1 << 20));

    Set(L"aRvik.Url", server.Url("/long"));
    Runs();
    std::string output = Get(L"aRvik.Output");
    std::string head = "[16777226 байт]\r\n";
    ASSERT_EQ(head.size() + (16 << 20) + 5, output.size());
    EXPECT_EQ(head, output.substr(0, head.size()));
    EXPECT_EQ("0123456789", output.substr(head.size(), 10));
    EXPECT_EQ("\r\n...", output.substr(output.size() - 5));
}

TEST_F(HttpTest, NoAnswerWithinTheTimeAndAClosedPortFail) {
    std::string url = server.Url("/silent");
    Set(L"aRvik.Url", url);
    Set(L"aRvik.Timeout", "500");
    ULONGLONG start = GetTickCount64();
    Fails("Не удалось выполнить запрос (нет ответа за 500 мс): " + url);
    EXPECT_LT(GetTickCount64() - start, 30000u);  // far above 500 ms, for a busy machine

    url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    Set(L"aRvik.Url", url);
    Set(L"aRvik.Timeout", "");
    Fails("Не удалось выполнить запрос (соединение отклонено): " + url);
}

TEST_F(HttpTest, BadArgumentsFailBeforeAnythingIsSent) {
    Set(L"aRvik.Url", "127.0.0.1/hello");
    Fails("Адрес должен начинаться с http:// или https://: aRvik.Url=127.0.0.1/hello");
    Set(L"aRvik.Url", "ftp://127.0.0.1/");
    Fails("Адрес должен начинаться с http:// или https://: aRvik.Url=ftp://127.0.0.1/");
    Set(L"aRvik.Url", "");
    Fails("Адрес должен начинаться с http:// или https://: aRvik.Url=");
    Set(L"aRvik.Url", "http://127.0.0.1:99999/");
    Fails("Неверный адрес: aRvik.Url=http://127.0.0.1:99999/");

    Set(L"aRvik.Url", server.Url("/hello"));
    Set(L"aRvik.Method", "GE T");
    Fails("Неверный метод: aRvik.Method=GE T");
    Set(L"aRvik.Method", "");
    Set(L"aRvik.Headers", "Accept: */*\r\nЗаголовок без двоеточия");
    Fails("Строка заголовка без двоеточия: aRvik.Headers=Заголовок без двоеточия");
    Set(L"aRvik.Headers", "X Bad: 1");
    Fails("Неверное имя заголовка: aRvik.Headers=X Bad: 1");
    Set(L"aRvik.Headers", "X-A: 1\rInjected");
    Fails("Строка заголовка без двоеточия: aRvik.Headers=Injected");
    Set(L"aRvik.Headers", "");
    Set(L"aRvik.Body", std::string((16 << 20) / 2 + 1, '\xE6'));  // "ж": two bytes in UTF-8
    Fails("Тело запроса больше 16 МБ в UTF-8: aRvik.Body");
    Set(L"aRvik.Body", "");
    Set(L"aRvik.Timeout", "1,5");
    Fails("Неверный формат числа: aRvik.Timeout=1,5");
    EXPECT_EQ(0u, requests.size());
}

TEST_F(HttpTest, RedirectsAreFollowedTheCredentialsOnlyWithinTheOrigin) {
    const std::string credentials = "Authorization: Bearer X\r\nCookie: a=1\r\nX-Terminal: 1";
    Set(L"aRvik.Url", server.Url("/status/302?to=" + other.Url("/hello")));
    Set(L"aRvik.Headers", credentials);
    Runs();
    EXPECT_EQ("200", Get(L"aRvik.Result"));
    EXPECT_EQ("Привет", Get(L"aRvik.Output"));
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].headers.find("\r\nAuthorization: Bearer X\r\n"));
    std::string landed = requests[1].headers;
    EXPECT_NE(std::string::npos, landed.find("Host: 127.0.0.1:" + std::to_string(other.Port()) + "\r\n")) << landed;
    EXPECT_EQ(std::string::npos, landed.find("Authorization")) << landed;
    EXPECT_EQ(std::string::npos, landed.find("Cookie")) << landed;
    EXPECT_NE(std::string::npos, landed.find("\r\nX-Terminal: 1\r\n")) << landed;

    // A relative Location: the same origin, and the lines go on.
    Set(L"aRvik.Url", server.Url("/status/301?to=/hello"));
    Set(L"aRvik.Headers", credentials);
    Runs();
    EXPECT_EQ("200", Get(L"aRvik.Result"));
    EXPECT_EQ("/hello", Last().path);
    EXPECT_NE(std::string::npos, Last().headers.find("\r\nAuthorization: Bearer X\r\nCookie: a=1\r\n"));

    // 303 after a POST: a GET without the body and its type; 307 keeps both.
    Set(L"aRvik.Url", server.Url("/status/303?to=/hello"));
    Set(L"aRvik.Method", "POST");
    Set(L"aRvik.Body", "Сумма: 100");
    Runs();
    EXPECT_EQ("200", Get(L"aRvik.Result"));
    EXPECT_EQ("GET", Last().method);
    EXPECT_EQ("", Last().body);
    EXPECT_EQ(std::string::npos, Last().headers.find("Content-Type")) << Last().headers;
    Set(L"aRvik.Url", server.Url("/status/307?to=/post"));
    Set(L"aRvik.Method", "POST");
    Set(L"aRvik.Body", "Сумма: 100");
    Runs();
    EXPECT_EQ("201", Get(L"aRvik.Result"));
    EXPECT_EQ("POST", Last().method);
    EXPECT_EQ("/post", Last().path);
    EXPECT_EQ(u8"Сумма: 100", Last().body);
    EXPECT_NE(std::string::npos, Last().headers.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"));
}

TEST_F(HttpTest, TenRedirectsAreFollowedAndNoMore) {
    Set(L"aRvik.Url", server.Url("/chain/10/0"));
    Runs();
    EXPECT_EQ("done", Get(L"aRvik.Output"));
    EXPECT_EQ(11u, requests.size());

    Set(L"aRvik.Url", server.Url("/chain/11/0"));
    Fails("Не удалось выполнить запрос (больше 10 перенаправлений): " + server.Url("/chain/11/11"));
    EXPECT_EQ(22u, requests.size());

    // A Location with a name and password is not followed, nor shown with them.
    std::string closed = "127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    Set(L"aRvik.Url", server.Url("/status/302?to=http://admin:s3cret@" + closed));
    Fails("Не удалось выполнить запрос (перенаправление не выполнено): http://***@" + closed);
}

TEST(HttpRedirect, NeverFromHttpsToHttpAndLocationsResolveAsInRfc3986) {
    HttpHop from;
    from.url = L"https://example.org/a/b?q=1";
    ASSERT_TRUE(ParseAddress(from.url, from.address));
    try {
        NextHop(from, 302, L"http://example.org/a", 1, false);
        ADD_FAILURE() << "https to http followed";
    } catch (const KelmirException& e) {
        EXPECT_STREQ("Не удалось выполнить запрос (перенаправление с https на http): http://example.org/a", e.Reason());
    }
    HttpHop next = NextHop(from, 308, L"//example.org:444/c", 1, true);
    EXPECT_TRUE(next.address.secure);
    EXPECT_EQ(444, next.address.port);
    EXPECT_FALSE(next.credentials);  // another port
    EXPECT_TRUE(next.body);

    const wchar_t* base = L"http://h/a/b/c?q";
    EXPECT_EQ(L"http://h/a/b/d", std::wstring(ResolveReference(base, L"d")));
    EXPECT_EQ(L"http://h/a/x", std::wstring(ResolveReference(base, L"../x#f")));
    EXPECT_EQ(L"http://h/a/b/c?z", std::wstring(ResolveReference(base, L"?z")));
    EXPECT_EQ(L"http://h/a/b/c?q", std::wstring(ResolveReference(base, L"#f")));
    EXPECT_EQ(L"http://h/y", std::wstring(ResolveReference(base, L"/x/./../y")));
    EXPECT_EQ(L"http://g/p", std::wstring(ResolveReference(base, L"//g/p")));
    EXPECT_EQ(L"https://g/", std::wstring(ResolveReference(base, L"https://g/")));
    EXPECT_EQ(L"http://h/", std::wstring(ResolveReference(L"http://h", L"./")));
}

TEST_F(HttpTest, ANameAndPasswordInTheAddressAreRefusedAndNeverShown) {
    std::string closed = "127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
    Set(L"aRvik.Url", "http://admin:s3cret@" + closed);
    Fails("Имя и пароль задаются в aRvik.Headers, не в адресе: aRvik.Url=http://***@" + closed);
    Set(L"aRvik.Url", "https://admin@" + closed);
    Fails("Имя и пароль задаются в aRvik.Headers, не в адресе: aRvik.Url=https://***@" + closed);
    Set(L"aRvik.Url", "http://admin:s3cret@/x");
    Fails("Имя и пароль задаются в aRvik.Headers, не в адресе: aRvik.Url=http://***@/x");
    Set(L"aRvik.Url", "ftp://admin:s3cret@host/?a=b@c");
    Fails("Адрес должен начинаться с http:// или https://: aRvik.Url=ftp://***@host/?a=b@c");
    // A "#", "?" or "\\" in the password hides neither it nor the "@".
    for (const char* password : {"pa#ss", "pa?ss", "pa\\ss"}) {
        Set(L"aRvik.Url", std::string("http://user:") + password + "@" + closed);
        Fails("Имя и пароль задаются в aRvik.Headers, не в адресе: aRvik.Url=http://***@" + closed);
    }
}

TEST_F(HttpTest, ABodyEndingEarlyFailsAndATricklingOneWithinItsTime) {
    std::string url = server.Url("/cut");
    Set(L"aRvik.Url", url);
    Fails("Не удалось выполнить запрос (соединение прервано): " + url);

    // 100 bytes at one in 150 ms: the time runs out while they arrive. The
    // failure may come a sixteenth of the time late, and the machine may be
    // busy; far sooner than the body would end (15 s).
    url = server.Url("/trickle");
    Set(L"aRvik.Url", url);
    Set(L"aRvik.Timeout", "1500");
    ULONGLONG start = GetTickCount64();
    Fails("Не удалось выполнить запрос (нет ответа за 1500 мс): " + url);
    ULONGLONG spent = GetTickCount64() - start;
    EXPECT_GE(spent, 1500u);
    EXPECT_LT(spent, 4000u);

    // So it does after a redirect: the next request's handle gets what is
    // left, whatever handle value it has.
    Set(L"aRvik.Url", server.Url("/status/302?to=/trickle"));
    start = GetTickCount64();
    Fails("Не удалось выполнить запрос (нет ответа за 1500 мс): " + url);
    spent = GetTickCount64() - start;
    EXPECT_GE(spent, 1500u);
    EXPECT_LT(spent, 4000u);
}

TEST_F(HttpTest, AnAnswerBeforeTheBodyIsSentIsTakenAtOnce) {
    Set(L"aRvik.Url", server.Url("/early"));
    Set(L"aRvik.Method", "PUT");
    Set(L"aRvik.Body", std::string(4 << 20, 'x'));
    Set(L"aRvik.Timeout", "20000");
    ULONGLONG start = GetTickCount64();
    Runs();
    EXPECT_LT(GetTickCount64() - start, 10000u);  // not the time-out
    EXPECT_EQ("431", Get(L"aRvik.Result"));
    EXPECT_EQ("too large", Get(L"aRvik.Output"));
}
