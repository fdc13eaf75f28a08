// The download handler with a real file thread, real files in a scratch Documents folder, and
// chunks delivered from a thread of the test that plays the engine's.

#include "download/download_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/client_handler.h"
#include "common/commands.h"
#include "download/running_downloads.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_task.h"
#include "engine/engine.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/process_files.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/download/folder_contents.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {
namespace fs = std::filesystem;
using download_test::Entries;
using download_test::ReadFile;
using download_test::Tree;
using download_test::WriteFile;
using test_support::IsOpenHere;
using test_support::TempFolder;

// Every notice a handler gave, with the thread it came on.
class RecordingListener : public DownloadListener, public CefRefCounted {
 public:
  // The path is the final name even for a failure, not that of the ".part" file. The thread is
  // noted twice, as a yes or no for the file thread and as an id to compare with the engine's.
  struct Notice {
    bool succeeded;
    std::string path;
    bool onFileThread;
    std::thread::id thread;
  };

  void DownloadSucceeded(const CefString& path) override { Record(true, path); }
  void DownloadFailed(const CefString& path) override { Record(false, path); }

  // Returns a copy made under the lock, so the test can walk through it while the file thread may
  // still be adding notices.
  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> lock(mutex);
    return notices;
  }

 private:
  void Record(bool succeeded, const CefString& path) {
    std::lock_guard<std::mutex> lock(mutex);
    // The thread has to be asked for here, inside the notice. Asked from the test later,
    // CefCurrentlyOn would answer for the test's thread.
    notices.push_back(
        {succeeded, path.ToString(), CefCurrentlyOn(TID_FILE), std::this_thread::get_id()});
  }

  std::mutex mutex;
  std::vector<Notice> notices;
};

// Holds the file thread inside a task until Open is called, so that everything posted meanwhile
// queues up behind it.
class FileThreadGate {
 public:
  // Posts a task that blocks the file thread and returns at once, perhaps before that task has
  // started. That is enough, since tasks run in order and whatever is posted later waits behind
  // it. Every Close needs an Open before the test waits for the file thread, or that wait would
  // not end.
  void Close() {
    class Wait : public CefTask, public CefRefCounted {
     public:
      // The task keeps its own shared_future, so it does not depend on the gate object to learn
      // that the gate has opened.
      explicit Wait(std::shared_future<void> open) : open(std::move(open)) {}
      void Execute(CefThreadId) override { open.wait(); }

     private:
      std::shared_future<void> open;
    };
    // A promise gives out its future once and can be fulfilled once, so each Close starts with a
    // new one.
    opened = std::promise<void>();
    CefPostTask(TID_FILE, new Wait(opened.get_future().share()));
  }
  // To be called once per Close: a second set_value on the same promise throws std::future_error.
  void Open() { opened.set_value(); }

 private:
  std::promise<void> opened;
};

// Runs `work` on a thread of its own, as the engine would, and waits for it to end.
void OnEngineThread(const std::function<void()>& work) {
  std::thread engine(work);
  // The join also orders memory: whatever the work stored in captured variables can be read
  // afterwards without a lock.
  engine.join();
}

// Bytes that differ from chunk to chunk, so a chunk out of place shows.
std::string Chunk(char tag, std::size_t size) {
  std::string bytes(size, tag);
  // Every 97th byte, starting with the first, becomes a digit that counts up and wraps after 9.
  // For 300 bytes, positions 0, 97, 194 and 291 hold '0', '1', '2' and '3', so bytes lost or moved
  // within a chunk show as well.
  for (std::size_t i = 0; i < size; i += 97) bytes[i] = static_cast<char>('0' + (i / 97) % 10);
  return bytes;
}

// The bytes need to live only for this call, and several tests pass temporaries. The handler must
// therefore have copied them by the time it returns, as the file thread writes them later.
bool Deliver(const CefRefPtr<CefDownloadHandler>& handler, const std::string& bytes) {
  return handler->ReceivedData(bytes.data(), static_cast<int>(bytes.size()));
}

class DownloadHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fake::Reset();
    documents = scratch.path().string() + "/Documents";
    fs::create_directory(documents);
    platform::fake::SetDocumentsFolder(documents);
    fake_engine::StartFileThread();
    // Ended downloads collect in a list outside the fixture, so what earlier tests left there is
    // taken out and dropped.
    TakeEndedDownloads();
  }

  // TearDown runs before the fixture's members are destroyed, so the file thread has stopped by
  // the time the scratch folder and the listener go away.
  void TearDown() override { fake_engine::StopFileThread(); }

  TempFolder scratch;
  std::string documents;
  CefRefPtr<RecordingListener> listener = new RecordingListener();
};

TEST_F(DownloadHandlerTest, ThreeChunksKeepTheirOrderHoweverTheFlushesBatch) {
  // The steps of a small script. How many chunks land in one flush depends on what the file thread
  // is doing when they arrive, and WAIT and the gate steps make that repeatable.
  enum Step { MAKE, CHUNK_A, CHUNK_B, CHUNK_C, COMPLETE, WAIT, CLOSE_GATE, OPEN_GATE };
  struct Batching {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Batching> batchings = {
      {"each chunk written before the next",
       {MAKE, WAIT, CHUNK_A, WAIT, CHUNK_B, WAIT, CHUNK_C, WAIT, COMPLETE}},
      {"all three in one flush",
       {MAKE, WAIT, CLOSE_GATE, CHUNK_A, CHUNK_B, CHUNK_C, COMPLETE, OPEN_GATE}},
      {"two in one flush, then one",
       {MAKE, CLOSE_GATE, CHUNK_A, CHUNK_B, OPEN_GATE, WAIT, CHUNK_C, COMPLETE}},
      {"every chunk before the file exists",
       {CLOSE_GATE, MAKE, CHUNK_A, CHUNK_B, CHUNK_C, COMPLETE, OPEN_GATE}},
  };
  // One very large chunk between two tiny ones, 70004 bytes together, so a swap, a loss or a
  // repeat changes the contents.
  const std::string a = Chunk('a', 1), b = Chunk('b', 70000), c = Chunk('c', 3);

  for (const Batching& batching : batchings) {
    SCOPED_TRACE(batching.what);
    fs::remove_all(documents);
    fs::create_directory(documents);
    // A recorder for each batching, because exactly one notice is expected from each.
    CefRefPtr<RecordingListener> recorder = new RecordingListener();
    FileThreadGate gate;
    CefRefPtr<CefDownloadHandler> handler;
    for (Step step : batching.steps) {
      switch (step) {
        case MAKE:
          // Making the handler does not wait for the file. In the last batching the gate is
          // already closed at this point, so the chunks have to be kept in memory until the file
          // thread can create it.
          handler = MakeDownloadHandler(recorder.get(), "report.pdf");
          break;
        case CHUNK_A:
          OnEngineThread([&] { EXPECT_TRUE(Deliver(handler, a)); });
          break;
        case CHUNK_B:
          OnEngineThread([&] { EXPECT_TRUE(Deliver(handler, b)); });
          break;
        case CHUNK_C:
          OnEngineThread([&] { EXPECT_TRUE(Deliver(handler, c)); });
          break;
        case COMPLETE:
          OnEngineThread([&] { handler->Complete(); });
          break;
        case WAIT:
          fake_engine::WaitForFileThread();
          break;
        case CLOSE_GATE:
          gate.Close();
          break;
        case OPEN_GATE:
          gate.Open();
          break;
      }
    }
    // Drops the test's reference after Complete. In the gated batchings the file work may still be
    // queued, and the release must not turn a completed download into a cancelled one.
    handler = nullptr;
    fake_engine::WaitForFileThread();

    const std::string path = documents + "/report.pdf";
    // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes.
    EXPECT_TRUE(ReadFile(path) == a + b + c);
    EXPECT_EQ(Entries(documents), std::set<std::string>{"report.pdf"});
    const auto notices = recorder->Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].succeeded);
    EXPECT_EQ(notices[0].path, path);
    EXPECT_TRUE(notices[0].onFileThread);
    EXPECT_FALSE(IsOpenHere(path));
  }
}

TEST_F(DownloadHandlerTest, ManyChunksFromTheEngineArriveWholeWhileTheFileThreadWrites) {
  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "big.bin");
  std::string expected;
  OnEngineThread([&] {
    for (int i = 0; i < 4000; ++i) {
      // The sizes vary from 1 to 3000 bytes: 1 for i = 0, 38 for i = 1, and so on, with the
      // remainder wrapping at 3000. The gate is not used here, so the flushes batch as the timing
      // of the two threads decides.
      const std::string chunk = Chunk(static_cast<char>('A' + i % 26), 1 + (i * 37) % 3000);
      expected += chunk;
      Deliver(handler, chunk);
    }
    // Completion and release follow the last chunk directly, while flushes may still be queued.
    // The file must be finished only after they have been written.
    handler->Complete();
    handler = nullptr;
  });
  fake_engine::WaitForFileThread();
  EXPECT_TRUE(ReadFile(documents + "/big.bin") == expected);
  ASSERT_EQ(listener->Notices().size(), 1u);
  EXPECT_TRUE(listener->Notices()[0].succeeded);
}

TEST_F(DownloadHandlerTest, ACompleteDownloadReportsSuccessExactlyOnce) {
  // The suggested name arrives as UTF-16 with a space and characters outside ASCII, and has to
  // reach both the disk and the notice as the same UTF-8 name.
  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), u"报告 2026.pdf");
  const std::string first = Chunk('x', 5000), second = Chunk('y', 10);
  std::thread::id engineThread;
  OnEngineThread([&] {
    engineThread = std::this_thread::get_id();
    EXPECT_TRUE(Deliver(handler, first));
    // A zero length, a negative length and a null pointer are accepted without adding anything.
    // The answer stays true, and the final contents show that the next real chunk follows the
    // first directly.
    EXPECT_TRUE(handler->ReceivedData("ignored", 0));
    EXPECT_TRUE(handler->ReceivedData("ignored", -5));
    EXPECT_TRUE(handler->ReceivedData(nullptr, 12));
    EXPECT_TRUE(Deliver(handler, second));
    handler->Complete();
  });
  fake_engine::WaitForFileThread();
  // Once the file is finished, what still comes changes nothing.
  OnEngineThread([&] {
    handler->Complete();
    // A chunk after completion is still answered with true but written nowhere. The release right
    // after it must not report a failure on top of the success.
    EXPECT_TRUE(Deliver(handler, "late"));
    handler = nullptr;
  });
  fake_engine::WaitForFileThread();

  const std::string path = documents + "/报告 2026.pdf";
  EXPECT_TRUE(ReadFile(path) == first + second);
  const auto notices = listener->Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].succeeded);
  EXPECT_EQ(notices[0].path, path);
  EXPECT_TRUE(notices[0].onFileThread);
  EXPECT_NE(notices[0].thread, engineThread);
}

TEST_F(DownloadHandlerTest, ACancelAfterTwoChunksLeavesOnlyTheCompanionAndReportsFailure) {
  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "report.pdf");
  const std::string first = Chunk('p', 300), second = Chunk('q', 40000);
  OnEngineThread([&] {
    Deliver(handler, first);
    Deliver(handler, second);
  });
  fake_engine::WaitForFileThread();
  const std::string path = documents + "/report.pdf";
  EXPECT_EQ(Entries(documents), std::set<std::string>{"report.pdf.part"})
      << "nothing under the final name before the end, not even an empty file";
  // The engine lets go without Complete, from its own thread, once every task has run.
  OnEngineThread([&] { handler = nullptr; });
  fake_engine::WaitForFileThread();

  EXPECT_EQ(Entries(documents), std::set<std::string>{"report.pdf.part"});
  EXPECT_TRUE(ReadFile(path + ".part") == first + second);
  EXPECT_FALSE(IsOpenHere(path + ".part")) << "the companion was closed";
  const auto notices = listener->Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_FALSE(notices[0].succeeded);
  EXPECT_EQ(notices[0].path, path);
  EXPECT_TRUE(notices[0].onFileThread) << "reported after the file work, on the file thread";
  const std::vector<EndedDownload> ended = TakeEndedDownloads();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].succeeded);
  EXPECT_EQ(ended[0].path, path);
}

// A download whose server pauses, or that a SIGKILL ends before anything closes it: every byte
// handed over is in the companion once the file thread has caught up, none waits in a buffer of
// the launcher's for a next chunk that may never come.
TEST_F(DownloadHandlerTest, WhatCameIsInTheCompanionWhileTheDownloadWaitsForMore) {
  struct Arrival {
    const char* what;
    std::vector<std::size_t> chunks;
  };
  const std::vector<Arrival> arrivals = {
      {"one small chunk", {100}},
      {"chunks that end where a stream buffer would be full", {1, 4095}},
      {"a large chunk with a tail", {70003}},
  };
  for (const Arrival& arrival : arrivals) {
    SCOPED_TRACE(arrival.what);
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(documents, missing)) {
      fs::remove_all(entry.path());
    }
    CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "patch.bin");
    std::string came;
    OnEngineThread([&] {
      for (const std::size_t size : arrival.chunks) {
        const std::string chunk = Chunk(static_cast<char>('a' + came.size() % 26), size);
        came += chunk;
        Deliver(handler, chunk);
      }
    });
    fake_engine::WaitForFileThread();
    const std::string part = documents + "/patch.bin.part";
    EXPECT_EQ(fs::file_size(part, missing), came.size());
    EXPECT_TRUE(ReadFile(part) == came) << "the companion does not hold what came";
    EXPECT_TRUE(IsOpenHere(part)) << "the download still runs";
    OnEngineThread([&] { handler = nullptr; });
    fake_engine::WaitForFileThread();
  }
}

TEST_F(DownloadHandlerTest, ACancelWithFlushesStillQueuedWritesThemAndReportsOnTheFileThread) {
  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "report.pdf");
  // Lets the file be created first, so that nothing but flushes queues up behind the gate.
  fake_engine::WaitForFileThread();
  FileThreadGate gate;
  gate.Close();
  const std::string first = Chunk('p', 300), second = Chunk('q', 40000);
  OnEngineThread([&] {
    Deliver(handler, first);
    Deliver(handler, second);
    // This is not the last reference, because the queued flushes hold the handler too. The cancel
    // takes effect only when they have run.
    handler = nullptr;
  });
  EXPECT_TRUE(listener->Notices().empty()) << "the queued flushes still hold the handler";
  gate.Open();
  fake_engine::WaitForFileThread();
  // The last flush released the handler on the file thread, and the close that its release
  // posted there may have been queued behind the first wait's own task.
  fake_engine::WaitForFileThread();

  const std::string path = documents + "/report.pdf";
  EXPECT_EQ(Entries(documents), std::set<std::string>{"report.pdf.part"});
  EXPECT_TRUE(ReadFile(path + ".part") == first + second);
  EXPECT_FALSE(IsOpenHere(path + ".part"));
  const auto notices = listener->Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_FALSE(notices[0].succeeded);
  EXPECT_EQ(notices[0].path, path);
  EXPECT_TRUE(notices[0].onFileThread);
}

TEST_F(DownloadHandlerTest, TheBrowserClientRecordsThePathAndPostsTheOutcomeToTheHostWindow) {
  // The desktop takes posts only for a live window, so the host is one.
  platform::WindowClass hostClass;
  hostClass.name = "Host";
  hostClass.procedure = platform::DefWindowProc;
  ASSERT_TRUE(platform::RegisterWindowClass(hostClass));
  const platform::Window HOST_WINDOW =
      platform::CreateTopLevelWindow("Host", "host", 0, 0, 0, 10, 10, platform::NO_WINDOW);
  ASSERT_NE(HOST_WINDOW, platform::NO_WINDOW);
  CefRefPtr<ClientHandler> client = new ClientHandler();
  client->SetHostWindow(HOST_WINDOW);

  // The browser client is itself the download listener. It keeps the path and posts a command to
  // the host window.
  CefRefPtr<CefDownloadHandler> done = MakeDownloadHandler(client.get(), "report.pdf");
  OnEngineThread([&] {
    Deliver(done, "whole");
    done->Complete();
    done = nullptr;
  });
  fake_engine::WaitForFileThread();
  EXPECT_EQ(client->GetLastDownloadPath(), documents + "/report.pdf");

  // The same suggested name again. "report.pdf" is now taken, so this download gets "report
  // (1).pdf".
  CefRefPtr<CefDownloadHandler> cancelled = MakeDownloadHandler(client.get(), "report.pdf");
  OnEngineThread([&] {
    Deliver(cancelled, "one");
    Deliver(cancelled, "two");
  });
  fake_engine::WaitForFileThread();
  OnEngineThread([&] { cancelled = nullptr; });
  fake_engine::WaitForFileThread();

  // The path of the latest outcome replaces the earlier one, for a failed download too, and it
  // names the final file although only the ".part" file exists.
  EXPECT_EQ(client->GetLastDownloadPath(), documents + "/report (1).pdf");
  EXPECT_EQ(ReadFile(documents + "/report.pdf"), "whole");
  EXPECT_EQ(ReadFile(documents + "/report (1).pdf.part"), "onetwo");
  EXPECT_FALSE(fs::exists(documents + "/report (1).pdf"));
  const auto posted = platform::fake::PendingMessages();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].window, HOST_WINDOW);
  EXPECT_EQ(posted[0].message, platform::WM_COMMAND);
  EXPECT_EQ(posted[0].wParam, CMD_DOWNLOAD_DONE);
  // The message carries no path. Whoever handles it can get the path from the client through
  // GetLastDownloadPath.
  EXPECT_EQ(posted[0].lParam, 0);
  EXPECT_EQ(posted[1].window, HOST_WINDOW);
  EXPECT_EQ(posted[1].message, platform::WM_COMMAND);
  EXPECT_EQ(posted[1].wParam, 32002u);
  EXPECT_EQ(posted[1].lParam, 0);
}

TEST_F(DownloadHandlerTest, ExistingFilesAreNeverOverwrittenNorLinksFollowed) {
  const std::string outside = scratch.path().string() + "/outside.txt";
  WriteFile(outside, "keep");
  WriteFile(documents + "/report.pdf", "old");
  std::error_code linkError;
  fs::create_symlink(outside, documents + "/report (1).pdf", linkError);
  if (linkError) GTEST_SKIP() << "no symbolic link can be made here: " << linkError.message();

  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "report.pdf");
  OnEngineThread([&] {
    Deliver(handler, "new");
    handler->Complete();
    handler = nullptr;
  });
  fake_engine::WaitForFileThread();

  EXPECT_EQ(ReadFile(documents + "/report.pdf"), "old");
  EXPECT_EQ(ReadFile(outside), "keep");
  EXPECT_EQ(ReadFile(documents + "/report (2).pdf"), "new");
  ASSERT_EQ(listener->Notices().size(), 1u);
  EXPECT_EQ(listener->Notices()[0].path, documents + "/report (2).pdf");
}

TEST_F(DownloadHandlerTest, WithoutAFileNothingIsCreatedAndNothingIsReported) {
  struct NoFile {
    const char* what;
    std::string folder;
    std::string suggestedName;
  };
  const std::vector<NoFile> cases = {
      {"no Documents folder to be had", "", "report.pdf"},
      {"a Documents folder that is not there", scratch.path().string() + "/gone", "report.pdf"},
      {"a Documents folder that is a file", scratch.path().string() + "/plain-file", "report.pdf"},
  };
  // The third row needs a plain file where the folder should be. It is written before the loop, so
  // the snapshot of each row already contains it.
  WriteFile(scratch.path().string() + "/plain-file", "not a folder");
  for (const NoFile& each : cases) {
    SCOPED_TRACE(each.what);
    platform::fake::SetDocumentsFolder(each.folder);
    const std::set<std::string> before = Tree(scratch.path().string());
    // One download is completed and one is dropped, since each end takes its own way through the
    // handler. Neither has a file, so neither has a path to report.
    CefRefPtr<CefDownloadHandler> completed =
        MakeDownloadHandler(listener.get(), each.suggestedName);
    CefRefPtr<CefDownloadHandler> cancelled =
        MakeDownloadHandler(listener.get(), each.suggestedName);
    OnEngineThread([&] {
      // The engine still gets true for data that has nowhere to go.
      EXPECT_TRUE(Deliver(completed, "data"));
      completed->Complete();
      completed = nullptr;
      EXPECT_TRUE(Deliver(cancelled, "data"));
      cancelled = nullptr;
    });
    fake_engine::WaitForFileThread();
    // Comparing the whole tree also shows that a Documents folder that is not there is not
    // created.
    EXPECT_EQ(Tree(scratch.path().string()), before);
    EXPECT_TRUE(listener->Notices().empty());
  }
}

TEST_F(DownloadHandlerTest, AFileThatCannotBeWrittenWholeIsReportedAsFailed) {
  // A file size limit makes writes past it fail, as a full disk would.
  constexpr std::size_t LIMIT = 64 * 1024;
  auto limit = std::make_unique<test_support::FileSizeLimit>(LIMIT);
  if (!limit->available()) GTEST_SKIP() << "this system has no file size limit";

  CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "large.bin");
  const std::string first = Chunk('f', 40000), second = Chunk('s', 40000), third = Chunk('t', 100);
  OnEngineThread([&] {
    Deliver(handler, first);
    Deliver(handler, second);
    Deliver(handler, third);
    handler->Complete();
    handler = nullptr;
  });
  fake_engine::WaitForFileThread();
  limit.reset();

  const std::string path = documents + "/large.bin";
  const auto notices = listener->Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_FALSE(notices[0].succeeded);
  EXPECT_EQ(notices[0].path, path);
  EXPECT_EQ(Entries(documents), std::set<std::string>{"large.bin.part"})
      << "nothing under the final name could pass for the whole file";
  EXPECT_FALSE(IsOpenHere(path + ".part"));
  // What stays on disk is a true prefix of the download: nothing after a failed write.
  const std::string written = ReadFile(path + ".part");
  EXPECT_LE(written.size(), LIMIT);
  EXPECT_TRUE(written == (first + second + third).substr(0, written.size()));
}

}  // namespace

namespace {

TEST_F(DownloadHandlerTest,
       RunningDownloadsShowTheirProgressAndAllEndAsFailedWhenTheLauncherCloses) {
  // The folder part of the suggested name is dropped, so the file goes directly into Documents as
  // "patch.bin". The last argument is the announced length, which comes back as the total.
  CefRefPtr<CefDownloadHandler> patch =
      MakeDownloadHandler(listener.get(), "dir/patch.bin", 1000000);
  CefRefPtr<CefDownloadHandler> notes = MakeDownloadHandler(listener.get(), "notes.txt");
  OnEngineThread([&] {
    Deliver(patch, Chunk('a', 4000));
    Deliver(notes, Chunk('b', 10));
  });
  fake_engine::WaitForFileThread();
  ASSERT_TRUE(AnyDownloadRunning());
  const std::vector<DownloadProgress> running = RunningDownloads();
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0].name, "patch.bin");
  EXPECT_EQ(running[0].folder, documents);
  EXPECT_EQ(running[0].received, 4000u);
  EXPECT_EQ(running[0].total, 1000000u);
  EXPECT_EQ(running[1].name, "notes.txt");
  EXPECT_EQ(running[1].total, 0u) << "no announced length";
  // Ids grow in the order in which the downloads were started, and the list comes in that order.
  EXPECT_LT(running[0].id, running[1].id);

  // Ends both downloads as failed while the engine still holds their handlers. They stop counting
  // as running at once, but the files are closed on the file thread, hence the wait that follows.
  AbandonRunningDownloads();
  EXPECT_FALSE(AnyDownloadRunning()) << "nothing counts as running once the launcher closes";
  fake_engine::WaitForFileThread();
  // What the engine still delivers afterwards changes nothing, and no second notice comes.
  OnEngineThread([&] {
    Deliver(patch, Chunk('c', 100));
    patch->Complete();
    patch = nullptr;
    notes = nullptr;
  });
  fake_engine::WaitForFileThread();
  fake_engine::WaitForFileThread();

  EXPECT_EQ(Entries(documents), (std::set<std::string>{"patch.bin.part", "notes.txt.part"}));
  // The chunk of 'c' bytes delivered after the downloads were abandoned is not in the file.
  EXPECT_EQ(ReadFile(documents + "/patch.bin.part"), Chunk('a', 4000));
  const auto notices = listener->Notices();
  ASSERT_EQ(notices.size(), 2u);
  for (const auto& notice : notices) EXPECT_FALSE(notice.succeeded) << notice.path;
  const std::vector<EndedDownload> ended = TakeEndedDownloads();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].path, documents + "/patch.bin");
  EXPECT_EQ(ended[1].path, documents + "/notes.txt");
  EXPECT_TRUE(TakeEndedDownloads().empty()) << "each outcome is handed out once";
}

// Another program makes its own file under the final name while the download runs: that file
// is never replaced or removed. A download that completes then takes the next free name; one
// that fails keeps its companion.
TEST_F(DownloadHandlerTest, AFileMadeUnderTheFinalNameMeanwhileIsNeverReplaced) {
  for (const bool completes : {true, false}) {
    SCOPED_TRACE(completes ? "completed" : "failed");
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(documents, missing)) {
      fs::remove_all(entry.path());
    }
    CefRefPtr<CefDownloadHandler> handler = MakeDownloadHandler(listener.get(), "report.pdf");
    OnEngineThread([&] { Deliver(handler, "the download"); });
    fake_engine::WaitForFileThread();
    const std::string path = documents + "/report.pdf";
    WriteFile(path, "someone else's");
    OnEngineThread([&] {
      if (completes) handler->Complete();
      handler = nullptr;
    });
    fake_engine::WaitForFileThread();
    EXPECT_EQ(ReadFile(path), "someone else's");
    if (completes) {
      EXPECT_EQ(Entries(documents), (std::set<std::string>{"report.pdf", "report (1).pdf"}));
      EXPECT_EQ(ReadFile(documents + "/report (1).pdf"), "the download");
    } else {
      EXPECT_EQ(Entries(documents), (std::set<std::string>{"report.pdf", "report.pdf.part"}));
      EXPECT_EQ(ReadFile(path + ".part"), "the download");
    }
    const auto notices = listener->Notices();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().succeeded, completes);
    EXPECT_EQ(notices.back().path, completes ? documents + "/report (1).pdf" : path);
  }
}

}  // namespace
