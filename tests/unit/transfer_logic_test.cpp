// The steps, check points and result codes of one attempt, over the scripted
// HTTP client of the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <csignal>

#include "net/download_worker.h"
#include "platform/crypto.h"
#include "platform/portable/http_common.h"
#include "platform/test_files.h"
#include "support/fake_env.h"

namespace {

using Calls = std::vector<std::string>;

struct Progress {
  std::vector<uintptr_t> values;
  static int32_t Callback(uintptr_t user, int32_t, int32_t event, int32_t value, uintptr_t extra) {
    EXPECT_EQ(event, net::DL_EVENT_PROGRESS);
    EXPECT_EQ(value, 0);
    reinterpret_cast<Progress*>(user)->values.push_back(extra);
    return 0;
  }
};

class TransferLogic : public ::testing::Test {
 protected:
  TransferLogic() : http(env.P().http) {
    worker = std::make_shared<net::DownloadWorker>(std::make_shared<net::PendingQueue>(), referer);
    worker->holder.stopFlag = 0;
  }
  void UseReferer() {
    worker = std::make_shared<net::DownloadWorker>(std::make_shared<net::PendingQueue>(), referer);
    worker->holder.stopFlag = 0;
  }
  net::DownloadTask Task(const std::wstring& url, const std::wstring& file = L"") {
    net::DownloadTask t;
    t.url = url;
    t.filePath = file;
    t.callback = &Progress::Callback;
    t.userData = reinterpret_cast<uintptr_t>(&progress);
    return t;
  }
  int32_t Run(net::DownloadTask& t) { return worker->Transfer(t); }
  // The calls after the URL split, without the split itself.
  Calls After() {
    Calls c = http.Calls();
    if (!c.empty() && c[0] == "CrackUrl") c.erase(c.begin());
    return c;
  }
  size_t CountCalls(const std::string& name) {
    const Calls c = http.Calls();
    return static_cast<size_t>(std::count(c.begin(), c.end(), name));
  }

  testsupport::FakeEnv env;
  pf::FakeHttp& http;
  net::RefererSource referer;
  std::shared_ptr<net::DownloadWorker> worker;
  Progress progress;
};

TEST_F(TransferLogic, FullDownloadInOrderAndClosedInReverse) {
  pf::FakeHttp::Answer a;
  a.body = std::string(25000, 'z');
  http.answers[L"/dir/file.bin?x=1"] = a;
  const std::wstring file = env.Root() + L"file.bin";
  net::DownloadTask t = Task(L"http://user:secret@example.com:8080/dir/file.bin?x=1", file);
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(After(), Calls({"Open", "Connect", "OpenRequest", "Send", "QueryStatusCode",
                            "QueryContentLength", "CreateFile", "Read", "WriteFile", "Read",
                            "WriteFile", "Read", "WriteFile", "CloseFile", "CloseRequest",
                            "CloseConnection", "CloseInternet"}));
  EXPECT_EQ(http.ReadSizes(), std::vector<uint32_t>({10240, 10240, 4520}));
  EXPECT_EQ(progress.values, std::vector<uintptr_t>({40, 81, 100}));
  EXPECT_EQ(testsupport::ReadRaw(file), a.body);
  EXPECT_EQ(http.agent, L"HTTPDownloader");
  const auto r = http.Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].host, L"example.com");
  EXPECT_EQ(r[0].port, 8080);
  EXPECT_EQ(r[0].userName, L"user");
  EXPECT_EQ(r[0].password, L"secret");
  EXPECT_EQ(r[0].verb, L"GET");
  EXPECT_EQ(r[0].path, L"/dir/file.bin?x=1");
  EXPECT_TRUE(r[0].headers.empty());
  EXPECT_EQ(http.OpenHandles(), 0);
}

TEST_F(TransferLogic, EveryFailureHasItsCodeAndClosesWhatWasOpened) {
  http.answers[L"*"] = pf::FakeHttp::Answer{};
  const std::wstring url = L"http://example.com/a.bin";
  const std::wstring file = env.Root() + L"a.bin";
  auto attempt = [&](std::wstring path = L"") {
    net::DownloadTask t = Task(url, path.empty() ? file : path);
    return Run(t);
  };

  http.crackFails = true;
  EXPECT_EQ(attempt(), net::DL_NO_CONNECTION);
  EXPECT_EQ(http.Calls(), Calls({"CrackUrl"}));
  http.crackFails = false;
  net::DownloadTask noHost = Task(L"not a url", file);
  EXPECT_NE(Run(noHost), net::DL_OK);

  http.openFails = true;
  EXPECT_EQ(attempt(), net::DL_NO_CONNECTION);
  http.openFails = false;
  http.connectFails = true;
  EXPECT_EQ(attempt(), net::DL_NO_CONNECTION);
  http.connectFails = false;
  http.openRequestFails = true;
  EXPECT_EQ(attempt(), net::DL_REQUEST_FAILED);
  http.openRequestFails = false;
  http.answers[L"*"].sendFails = true;
  EXPECT_EQ(attempt(), net::DL_REQUEST_FAILED);
  http.answers[L"*"].sendFails = false;
  http.answers[L"*"].noStatus = true;
  EXPECT_EQ(attempt(), net::DL_BAD_RESPONSE);
  http.answers[L"*"].noStatus = false;
  http.answers[L"*"].hasContentLength = false;
  EXPECT_EQ(attempt(), net::DL_BAD_RESPONSE);
  EXPECT_FALSE(pf::files().Exists(file));
  http.answers[L"*"].hasContentLength = true;
  http.createFileFails = true;
  EXPECT_EQ(attempt(), net::DL_FILE_CREATE_FAILED);
  http.createFileFails = false;
  EXPECT_EQ(http.OpenHandles(), 0);

  http.answers[L"*"].body = std::string(30000, 'b');
  http.answers[L"*"].readFailsAt = 15000;
  EXPECT_EQ(attempt(), net::DL_READ_FAILED);
  http.answers[L"*"].readFailsAt = -1;
  http.writeFailsAtCall = 1;  // the second chunk of this attempt
  EXPECT_EQ(attempt(), net::DL_FILE_WRITE_FAILED);
  // A body shorter than its Content-Length ends with a failure.
  http.answers[L"*"].contentLength = 40000;
  EXPECT_EQ(attempt(), net::DL_READ_FAILED);
  EXPECT_EQ(http.OpenHandles(), 0);
  const Calls c = http.Calls();
  EXPECT_EQ(c[c.size() - 4], "CloseFile");
  EXPECT_EQ(c.back(), "CloseInternet");
}

// A file the backend could not complete at its close (bytes it still held,
// or the close itself) is a failed write, and a checked body never takes its
// final name from it.
TEST_F(TransferLogic, AFileThatCouldNotBeCompletedIsAFailedWrite) {
  pf::FakeHttp::Answer a;
  a.body = std::string(25000, 'q');
  http.answers[L"*"] = a;
  http.closeFileFails = true;
  const std::wstring plain = env.Root() + L"plain.bin";
  net::DownloadTask t = Task(L"http://h/plain.bin", plain);
  EXPECT_EQ(Run(t), net::DL_FILE_WRITE_FAILED);
  EXPECT_EQ(http.OpenHandles(), 0);

  const std::wstring checked = env.Root() + L"checked.bin";
  net::DownloadTask c = Task(L"http://h/checked.bin", checked);
  c.checkSha256 = true;
  pf::Sha256 hasher;
  ASSERT_TRUE(hasher.Update(reinterpret_cast<const uint8_t*>(a.body.data()), a.body.size()));
  ASSERT_TRUE(hasher.Finish(c.sha256));
  EXPECT_EQ(Run(c), net::DL_FILE_WRITE_FAILED);
  EXPECT_FALSE(pf::files().Exists(checked));
  EXPECT_FALSE(pf::files().Exists(checked + L".partial"));

  http.closeFileFails = false;  // the same task then lands whole
  EXPECT_EQ(Run(c), net::DL_OK);
  EXPECT_EQ(testsupport::ReadRaw(checked), a.body);
}

// The POSIX target file gathers pieces before it writes them: every byte
// lands in order whatever the pieces' sizes, and a write the system refuses
// (here the file size limit) is reported by a write or by the close, never
// passed over.
TEST(PosixTargetFile, PiecesLandInOrderAndARefusedWriteIsReported) {
  testsupport::FakeEnv env;
  const std::wstring path = env.Root() + L"pieces.bin";
  std::string expected;
  pf::HTargetFile file = pf::PosixCreateTargetFile(path);
  ASSERT_NE(file, nullptr);
  uint32_t seed = 7;
  for (uint32_t size : {1u, 10240u, 3u, pf::kTargetFileHold - 1, 1u, 1u, pf::kTargetFileHold,
                        200000u, 10240u, 0u, 65535u, 5u}) {
    std::string piece(size, '\0');
    for (char& ch : piece) ch = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    EXPECT_TRUE(pf::PosixWriteTargetFile(file, reinterpret_cast<const uint8_t*>(piece.data()),
                                         size));
    expected += piece;
  }
  EXPECT_TRUE(pf::PosixCloseTargetFile(file));
  EXPECT_EQ(testsupport::ReadRaw(path), expected);

  // 30 pieces of 10240 bytes into a file that may hold one byte less: only
  // the last byte is refused, wherever the file writes it.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 30 * 10240 - 1;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::wstring limited = env.Root() + L"limited.bin";
  file = pf::PosixCreateTargetFile(limited);
  bool allWritten = file != nullptr;
  const std::string piece(10240, 'x');
  for (int i = 0; allWritten && i < 30; ++i)
    allWritten = pf::PosixWriteTargetFile(file, reinterpret_cast<const uint8_t*>(piece.data()),
                                          static_cast<uint32_t>(piece.size()));
  const bool closed = pf::PosixCloseTargetFile(file);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_FALSE(allWritten && closed);
  EXPECT_EQ(testsupport::ReadRaw(limited), std::string(30 * 10240 - 1, 'x'));
}

TEST_F(TransferLogic, StatusOnlyRequestsAndLengthZero) {
  pf::FakeHttp::Answer ok;
  ok.body = "never read";
  http.answers[L"/ok"] = ok;
  pf::FakeHttp::Answer missing;
  missing.status = 404;
  http.answers[L"/missing"] = missing;
  pf::FakeHttp::Answer odd;
  odd.status = 399;
  http.answers[L"/odd"] = odd;
  net::DownloadTask t = Task(L"http://h/ok");
  EXPECT_EQ(Run(t), net::DL_OK);
  t = Task(L"http://h/missing");
  EXPECT_EQ(Run(t), net::DL_BAD_RESPONSE);
  t = Task(L"http://h/odd");
  EXPECT_EQ(Run(t), net::DL_OK);
  for (const std::string& call : http.Calls()) EXPECT_NE(call, "Read");

  http.answers[L"/empty"] = pf::FakeHttp::Answer{};
  t = Task(L"http://h/empty", env.Root() + L"empty.bin");
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_TRUE(pf::files().Exists(env.Root() + L"empty.bin"));
  EXPECT_TRUE(progress.values.empty());
}

TEST_F(TransferLogic, StopFlagAtEachCheckPoint) {
  pf::FakeHttp::Answer a;
  a.body = std::string(30000, 'q');
  http.answers[L"*"] = a;
  for (const std::string point : {"Open", "Connect", "OpenRequest", "Send", "QueryContentLength"}) {
    http.onCall = [&, point](const std::string& call) {
      if (call == point) worker->holder.stopFlag = 1;
    };
    worker->holder.stopFlag = 0;
    net::DownloadTask t = Task(L"http://h/x", env.Root() + L"x.bin");
    EXPECT_EQ(Run(t), net::DL_CANCELLED) << point;
    EXPECT_EQ(http.OpenHandles(), 0) << point;
  }
  // During the body: the chunk in hand is finished, then the attempt ends.
  http.onCall = [&](const std::string& call) {
    if (call == "Read") worker->holder.stopFlag = 1;
  };
  worker->holder.stopFlag = 0;
  pf::files().DeleteFile(env.Root() + L"x.bin");
  net::DownloadTask t = Task(L"http://h/x", env.Root() + L"x.bin");
  const size_t readsBefore = http.ReadSizes().size();
  EXPECT_EQ(Run(t), net::DL_CANCELLED);
  EXPECT_EQ(http.ReadSizes().size(), readsBefore + 1);
  EXPECT_EQ(testsupport::ReadRaw(env.Root() + L"x.bin").size(), 10240u);

  // A stop that also cancels the open request, as the downloader's does: the
  // next call on the request fails, the attempt is cancelled and every handle
  // is closed.
  for (const std::string point : {"Connect", "OpenRequest", "Send", "QueryContentLength", "Read"}) {
    http.onCall = [&, point](const std::string& call) {
      if (call != point) return;
      worker->holder.stopFlag = 1;
      worker->CancelTransfer();
    };
    worker->holder.stopFlag = 0;
    const size_t cancelsBefore = CountCalls("CancelRequest");
    t = Task(L"http://h/x", env.Root() + L"x.bin");
    EXPECT_EQ(Run(t), net::DL_CANCELLED) << point;
    EXPECT_EQ(http.OpenHandles(), 0) << point;
    // A stop raised while the request is being opened finds none yet: the
    // flag alone ends the attempt before the send.
    const bool opened = point != "Connect" && point != "OpenRequest";
    EXPECT_EQ(CountCalls("CancelRequest") - cancelsBefore, opened ? 1u : 0u) << point;
  }
  http.onCall = nullptr;
}

TEST_F(TransferLogic, ProgressDoesNotOverflowOnLargeBodies) {
  pf::FakeHttp::Answer a;
  a.body.assign(50u * 1000 * 1000, 'L');  // past 2^32 / 100 bytes
  http.answers[L"*"] = a;
  net::DownloadTask t = Task(L"http://h/large", env.Root() + L"large.bin");
  EXPECT_EQ(Run(t), net::DL_OK);
  ASSERT_FALSE(progress.values.empty());
  uintptr_t previous = 0;
  for (uintptr_t v : progress.values) {
    EXPECT_LE(v, 100u);
    EXPECT_GE(v, previous);
    previous = v;
  }
  EXPECT_EQ(progress.values[progress.values.size() / 2], 50u);  // chunk 2442 of 4883
  EXPECT_EQ(progress.values.back(), 100u);
}

TEST_F(TransferLogic, TargetPathsAreBuiltOncePerTask) {
  pf::FakeHttp::Answer a;
  a.body = "data";
  http.answers[L"*"] = a;
  const std::wstring folder = env.Root() + L"dl";
  pf::files().CreateFolder(folder);

  net::DownloadTask t = Task(L"http://h/dir/app.ini", folder);
  t.appendUrlName = true;
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(t.filePath, folder + L"/app.ini");
  worker->BeginTask();
  t = Task(L"http://h/get?f=a/b.exe", folder + L"/");
  t.appendUrlName = true;
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(t.filePath, folder + L"/b.exe");

  worker->BeginTask();
  t = Task(L"http://h/dir/pkg.exe", folder);
  t.uniqueName = true;
  env.P().system.nextGuid = 0x1F;
  EXPECT_EQ(Run(t), net::DL_OK);
  const std::wstring first = t.filePath;
  EXPECT_EQ(first, folder + L"/A000001F-1234-5678-1F20-212223242526_pkg.exe");
  // A repeated attempt of the same task keeps the path of the first.
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(t.filePath, first);

  // The file path is used as given without either flag.
  worker->BeginTask();
  t = Task(L"http://h/dir/pkg.exe", folder + L"/plain.bin");
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(t.filePath, folder + L"/plain.bin");
}

TEST_F(TransferLogic, PostCarriesItsBodyAndHeaderLine) {
  http.answers[L"*"] = pf::FakeHttp::Answer{};
  const uint8_t body[] = {'k', '=', 'v', 0, 0xFF};
  net::DownloadTask t = Task(L"http://h/web/ajax71");
  t.body = body;
  t.bodyLength = 5;
  EXPECT_EQ(Run(t), net::DL_OK);
  // A body pointer with no positive length is a GET.
  t.bodyLength = 0;
  EXPECT_EQ(Run(t), net::DL_OK);
  const auto r = http.Requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].verb, L"POST");
  EXPECT_EQ(r[0].body, std::string(reinterpret_cast<const char*>(body), 5));
  EXPECT_EQ(r[0].headers,
            std::vector<std::wstring>(
                {L"Content-Type: application/x-www-form-urlencoded; charset=UTF-8;\r\n"}));
  EXPECT_EQ(r[1].verb, L"GET");
  EXPECT_EQ(r[1].body, "");

  http.addHeaderFails = true;
  t.bodyLength = 5;
  EXPECT_EQ(Run(t), net::DL_REQUEST_FAILED);
  EXPECT_EQ(http.OpenHandles(), 0);
}

TEST_F(TransferLogic, RefererTravelsInItsTaskAndTheCookieOnlyWhenAsked) {
  http.answers[L"*"] = pf::FakeHttp::Answer{};
  std::wstring digest = L"00112233445566778899aabbccddeeff";
  referer.macDigest = [&] { return digest; };
  UseReferer();

  // The header cannot be added: the attempt fails and plants nothing.
  http.addHeaderFails = true;
  net::DownloadTask t = Task(L"http://h/ps.gif");
  t.referer = L"http://www.example.com/pay.html";
  t.plantCookie = true;
  EXPECT_EQ(Run(t), net::DL_REQUEST_FAILED);
  EXPECT_TRUE(http.Cookies().empty());
  http.addHeaderFails = false;

  EXPECT_EQ(Run(t), net::DL_OK);
  net::DownloadTask plain = Task(L"http://h/ps.gif");
  EXPECT_EQ(Run(plain), net::DL_OK);
  auto r = http.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].headers,
            std::vector<std::wstring>({L"Referer: http://www.example.com/pay.html\r\n"}));
  EXPECT_TRUE(r[2].headers.empty());
  auto cookies = http.Cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].first, L"http://www.example.com/pay.html");
  EXPECT_EQ(cookies[0].second, L"00112233445566778899aabbccdd");

  // Without plantCookie the referer goes alone.
  t.plantCookie = false;
  EXPECT_EQ(Run(t), net::DL_OK);
  EXPECT_EQ(http.Cookies().size(), 1u);
  t.plantCookie = true;

  // A shorter digest goes whole; none loaded gives empty data.
  digest = L"abc";
  EXPECT_EQ(Run(t), net::DL_OK);
  digest.clear();
  EXPECT_EQ(Run(t), net::DL_OK);
  cookies = http.Cookies();
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[1].second, L"abc");
  EXPECT_EQ(cookies[2].second, L"");
}

TEST_F(TransferLogic, UrlSplitFollowsTheBufferLimits) {
  pf::UrlParts p;
  EXPECT_TRUE(pf::SplitUrl(L"http://h.example/a/b?q=1#frag", p));
  EXPECT_EQ(p.host, L"h.example");
  EXPECT_EQ(p.port, 80);
  EXPECT_EQ(p.path, L"/a/b?q=1#frag");
  EXPECT_TRUE(pf::SplitUrl(L"http://u@h:81", p));
  EXPECT_EQ(p.userName, L"u");
  EXPECT_EQ(p.port, 81);
  EXPECT_EQ(p.path, L"");
  EXPECT_FALSE(pf::SplitUrl(L"http://h:99999/", p));
  EXPECT_FALSE(pf::SplitUrl(L"http:///path", p));
  EXPECT_FALSE(pf::SplitUrl(L"noscheme/path", p));
  EXPECT_TRUE(pf::SplitUrl(L"http://" + std::wstring(1023, L'h') + L"/", p));
  EXPECT_FALSE(pf::SplitUrl(L"http://" + std::wstring(1024, L'h') + L"/", p));
  EXPECT_TRUE(pf::SplitUrl(L"http://h/" + std::wstring(2046, L'p'), p));
  EXPECT_FALSE(pf::SplitUrl(L"http://h/" + std::wstring(2047, L'p'), p));
  EXPECT_EQ(pf::EncodeRequestTarget(L"/ps.gif?e9=Windows 7&n=\u4e2d"),
            "/ps.gif?e9=Windows%207&n=%E4%B8%AD");
  EXPECT_EQ(pf::EncodeRequestTarget(L""), "/");
}

}  // namespace
