/*
 * Drives an ApiOperAsyncComunicator against a simulated device and compares three things: the
 * result passed to the callback, the files under the device's root, and the requests in the
 * device's log. Each asynchronous call goes through await_result, which gives an empty optional
 * when the job ends without a result, so a test can tell a failed job from an answer that holds a
 * refusal. The hooks record job starts, stops and message texts in one Seen object shared by the
 * whole test. Log checks need a fixed order: take a mark, run the operation, then read the entries
 * after the mark.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "api/api_oper_async_comunicator.h"
#include "support/devsim_fixture.h"
#include "support/temp_home.h"

namespace corvexa::api {
namespace {

using namespace std::chrono_literals;
using test::await_result;
using test::device_record;
using test::request_lines;

// Member order matters here. The client's initializer reads device_ and seen_, so both have to be
// declared before it, and since destruction runs in reverse, the client goes away while the
// objects its hooks were built from still exist.
class OperOperationsTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes gtest skip the test body, so a device without an oper port
  // shows up as this one message instead of a series of failed requests.
  void SetUp() override { ASSERT_GT(device_.ports().oper, 0); }

  // Reads below the device's root directly and not through the API, so it can confirm
  // independently what an upload or a deletion did. The path is joined as given, so callers pass
  // it with forward slashes.
  QByteArray on_device(const QString& path) const {
    return corvexa::test::read_file(device_.root() + "/" + path);
  }
  // "oper METHOD path" of the requests made since `mark` (a count of log lines), waiting for
  // at least `expected` of them.
  QStringList requests_since(int mark, int expected = 0) const {
    // The log counts from the device's start, so the wait is for mark + expected entries in total,
    // and mid(mark) then drops the older ones. With mark 12 and expected 3 it waits for 15 and
    // returns entry 12 onward. Extra requests already logged are returned too, which lets an
    // equality check notice them.
    return request_lines(device_.requests(mark + expected).mid(mark));
  }
  // Has to be taken before the operation under test begins; a later mark would hide its first
  // requests.
  int log_mark() const { return int(device_.requests().size()); }

  test::Device device_;
  test::Seen seen_;
  ApiOperAsyncComunicator oper_{test::hooks_for(device_.ports(), seen_)};
  const QJsonObject dev1_ = device_record("dev1");
};

TEST_F(OperOperationsTest, ConfigurationFilesAreFetchedSinglyAndInBatches) {
  // The bytes on disk are the reference for each fetch of this file. The check for emptiness keeps
  // an empty file from making the comparisons below meaningless.
  const QByteArray limits = on_device("etc/ai/limits.ini");
  ASSERT_FALSE(limits.isEmpty());

  // One file, by either path form, and a missing one.
  struct Case {
    const char* path;
    // nullopt stands for a file the device refused. That still counts as an answer, so the
    // callback is expected to run with it.
    std::optional<QByteArray> expected;
  };
  const Case cases[] = {
      {"etc/ai/limits.ini", limits},
      {"etc\\ai\\limits.ini", limits},
      {"etc/ai/no-such.ini", std::nullopt},
  };
  for (const Case& c : cases) {
    // Two optionals are nested here: the outer one says whether the callback ran, the inner one
    // whether there was a file. For no-such.ini the outer is set and the inner is empty.
    const auto got = await_result<std::optional<QByteArray>>(
        seen_, [&](auto callback) { oper_.conf_get_async(callback, dev1_, c.path); });
    ASSERT_TRUE(got) << c.path << ": the callback was called";
    EXPECT_EQ(*got, c.expected) << c.path;
    // The blocking variant has to agree with the asynchronous one for both path forms and for the
    // missing file.
    EXPECT_EQ(oper_.conf_get_sync(dev1_, c.path), c.expected) << c.path;
  }

  // Batched: files that fail are left out and say why, the others keep the caller's path.
  const auto fetched = await_result<FetchedFiles>(seen_, [&](auto callback) {
    // One of the three files is missing and one is written with backslashes, so a single call
    // shows both partial failure and the handling of path forms.
    oper_.conf_files_get(callback, dev1_,
                         {"etc/ai/limits.ini", "etc/ai/gone.ini", "etc\\ai\\streams\\stream1"});
  });
  ASSERT_TRUE(fetched);
  const QMap<QString, QByteArray>* files = &fetched->files;
  // keys() comes sorted from the QMap, and '/' sorts before '\', which is why the slash path
  // stands first. The backslash path is returned as the caller wrote it, so callers can look up
  // results with their own strings.
  EXPECT_EQ(files->keys(), (QStringList{"etc/ai/limits.ini", "etc\\ai\\streams\\stream1"}));
  EXPECT_EQ(files->value("etc/ai/limits.ini"), limits);
  EXPECT_EQ(files->value("etc\\ai\\streams\\stream1"), on_device("etc/ai/streams/stream1"));
  EXPECT_EQ(fetched->failed, (QMap<QString, QString>{{"etc/ai/gone.ini", "404 Not Found"}}));

  // Listings: the union of every listing that answered, plus the given files.
  const auto paths = await_result<ConfPaths>(seen_, [&](auto callback) {
    // The folder that does not exist adds nothing and does not fail the call. The backslash folder
    // comes back as etc/ai/backend: listings use forward slashes, unlike conf_files_get, which
    // keeps the caller's spelling.
    oper_.conf_list_paths(callback, dev1_, {"etc/ai/streams", "etc/ai/missing", "etc\\ai\\backend"},
                          {"etc/ai/extra.ini"});
  });
  ASSERT_TRUE(paths);
  EXPECT_TRUE(paths->dirs.contains("etc/ai/streams"))
      << QStringList(paths->dirs.values()).join(' ').toStdString();
  EXPECT_TRUE(paths->dirs.contains("etc/ai/backend"));
  for (const char* file :
       {"etc/ai/streams/stream1", "etc/ai/streams/stream2", "etc/ai/streams/stream1_background.jpg",
        "etc/ai/backend/network.ini", "etc/ai/extra.ini"})
    EXPECT_TRUE(paths->files.contains(file)) << file;
  // limits.ini lies directly in etc/ai, which was not asked for, while extra.ini from the same
  // folder is present because the caller passed it in.
  EXPECT_FALSE(paths->files.contains("etc/ai/limits.ini")) << "only what was listed";
  // Each job that started has also stopped, including those that met refusals. An unbalanced pair
  // would leave a caller that shows progress waiting.
  EXPECT_EQ(seen_.starts, seen_.stops);
  EXPECT_TRUE(seen_.texts.filter(" Http status ").size() >= 3) << "refusals are reported";
}

TEST_F(OperOperationsTest, BackgroundGrabGivesAPictureOnlyWhenTheDeviceSendsOne) {
  test::StandIn stand_in(device_.ports().oper);
  // The status is 200 but the body is HTML, so a successful status alone must not be taken for a
  // picture.
  stand_in.answer("/api/streams/streams/stream2/img/background/grab",
                  {200, "text/html", "<html>camera offline</html>"});
  struct Case {
    const char* what;
    QJsonObject device;
    const char* stream;
    bool picture;
  };
  const Case cases[] = {
      {"known stream", dev1_, "stream1", true},
      {"unknown stream", dev1_, "stream9", false},
      {"not a picture", stand_in.record(), "stream2", false},
  };
  for (const Case& c : cases) {
    const auto got = await_result<GrabbedImage>(seen_, [&](auto callback) {
      oper_.streams_img_background_grab(callback, c.device, c.stream);
    });
    ASSERT_TRUE(got) << c.what;
    // The stream name is returned even when no picture came, so a caller with several grabs under
    // way can tell which one an answer belongs to.
    EXPECT_EQ(got->stream, c.stream) << c.what;
    EXPECT_EQ(got->image.has_value(), c.picture) << c.what;
    if (c.picture) {
      EXPECT_TRUE(got->image->startsWith("\xff\xd8")) << c.what << ": a JPEG";
    }
  }
}

TEST_F(OperOperationsTest, BatchUploadSendsEveryFileThenOperatesTheServices) {
  // One request at a time, so the device sees them in batch order.
  oper_.set_batch_width(1);
  struct Case {
    const char* what;
    // JSON handed to set_faults before the case runs; "{}" asks for no faults, which also clears
    // what the case before had set.
    QByteArray faults;
    FilesToUpload files;
    ServicesToOperate services;
    bool all_succeeded;
    // Holds the files that were really sent, under paths with forward slashes even if the caller
    // used backslashes. A refused file keeps its status: with upload_fail_at 2, a.ini has 200,
    // b.ini has 500 and c.ini has no entry.
    QMap<QString, int> upload_statuses;
    QStringList operated;  // services with a recorded result
    QStringList requests;  // what the device saw, in order
  };
  const QByteArray changed = "[limits]\nmax_streams=7\n";
  // The listing decides the method: a file found in it is replaced with PUT, any other is created
  // with POST. In the first case limits.ini is listed and gets PUT, while extra/notes.txt is not
  // and gets POST. Services follow only after all uploads succeeded, and the first refused service
  // ends the actions, so ai-deepstream@parking is not touched after no-such-unit. A folder that
  // cannot be listed because it does not exist counts as empty, whereas a 500 or an unreadable
  // listing ends the batch before any upload.
  const Case cases[] = {
      {"existing file, new file with backslashes, one service",
       "{}",
       {{"etc/ai/limits.ini", changed}, {"etc\\ai\\extra\\notes.txt", "new notes\n"}},
       {{"ai-deepstream@entrance", "restart"}},
       true,
       {{"etc/ai/limits.ini", 200}, {"etc/ai/extra/notes.txt", 200}},
       {"ai-deepstream@entrance"},
       // One listing of etc/ai covers etc/ai/extra too.
       {"oper GET /api/conf/etc/ai/list", "oper PUT /api/conf/etc/ai/limits.ini",
        "oper POST /api/conf/etc/ai/extra/notes.txt",
        "oper POST /api/services/ai-deepstream@entrance/restart"}},
      {"the second of three refused",
       R"({"upload_fail_at": 2})",
       {{"etc/ai/a.ini", "a"}, {"etc/ai/b.ini", "b"}, {"etc/ai/c.ini", "c"}},
       {{"ai-deepstream@entrance", "restart"}},
       false,
       {{"etc/ai/a.ini", 200}, {"etc/ai/b.ini", 500}},
       {},
       {"oper GET /api/conf/etc/ai/list", "oper POST /api/conf/etc/ai/a.ini",
        "oper POST /api/conf/etc/ai/b.ini"}},
      {"no services",
       "{}",
       {{"etc/ai/d.png", "png"}},
       {},
       true,
       {{"etc/ai/d.png", 200}},
       {},
       {"oper GET /api/conf/etc/ai/list", "oper POST /api/conf/etc/ai/d.png"}},
      {"an unknown service stops the actions",
       "{}",
       {{"etc/ai/e.ini", "e"}},
       {{"no-such-unit", "restart"}, {"ai-deepstream@parking", "stop"}},
       false,
       {{"etc/ai/e.ini", 200}},
       {"no-such-unit"},
       {"oper GET /api/conf/etc/ai/list", "oper POST /api/conf/etc/ai/e.ini",
        "oper POST /api/services/no-such-unit/restart"}},
      {"files in two folders, neither inside the other",
       "{}",
       {{"etc/ai/streams/stream1", "uri=a\n"}, {"etc/ai/backend/fresh.ini", "x=1\n"}},
       {},
       true,
       {{"etc/ai/streams/stream1", 200}, {"etc/ai/backend/fresh.ini", 200}},
       {},
       {"oper GET /api/conf/etc/ai/backend/list", "oper GET /api/conf/etc/ai/streams/list",
        "oper PUT /api/conf/etc/ai/streams/stream1",
        "oper POST /api/conf/etc/ai/backend/fresh.ini"}},
      {"a folder the device does not have",
       "{}",
       {{"etc/ai/nowhere/deep/g.ini", "g"}},
       {},
       true,
       {{"etc/ai/nowhere/deep/g.ini", 200}},
       {},
       {"oper GET /api/conf/etc/ai/nowhere/deep/list",
        "oper POST /api/conf/etc/ai/nowhere/deep/g.ini"}},
      // Without the listing nobody knows which method a file needs: nothing is sent.
      {"a listing that fails",
       R"({"oper": {"status": 500}})",
       {{"etc/ai/h.ini", "h"}},
       {},
       false,
       {},
       {},
       {"oper GET /api/conf/etc/ai/list"}},
      {"a listing that is no document",
       R"({"oper": {"garbage": true}})",
       {{"etc/ai/h.ini", "h"}},
       {},
       false,
       {},
       {},
       {"oper GET /api/conf/etc/ai/list"}},
      // Every path is checked before the first request.
      {"a path without a folder",
       "{}",
       {{"etc/ai/f.ini", "f"}, {"toplevel.ini", "g"}},
       {{"ai-deepstream@entrance", "restart"}},
       false,
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    device_.set_faults(c.faults);
    // Taken anew for each case, since the device's log keeps growing over the whole table.
    const int mark = log_mark();
    const auto got = await_result<BatchUploadResult>(seen_, [&](auto callback) {
      oper_.conf_upload_batch(callback, dev1_, c.files, c.services);
    });
    // Refused files, failed listings and bad paths are all reported inside the result, so the
    // callback has to run in every case of the table.
    ASSERT_TRUE(got) << c.what << ": the job itself never fails";
    EXPECT_EQ(got->all_succeeded, c.all_succeeded) << c.what;
    EXPECT_EQ(got->upload_statuses, c.upload_statuses) << c.what;
    EXPECT_EQ(got->service_results.keys(), c.operated) << c.what;
    // Compares the whole sequence, order included. For the case with no expected requests there is
    // nothing to wait for, and any request already logged makes the lists differ.
    EXPECT_EQ(requests_since(mark, int(c.requests.size())), c.requests) << c.what;
  }
  // The POST into a folder the device lacked has to create the folders on the way as well.
  EXPECT_EQ(on_device("etc/ai/nowhere/deep/g.ini"), "g");
  // f.ini has a valid path but shares its batch with toplevel.ini, and h.ini belongs to the
  // batches whose listing failed. Neither may reach the disk.
  for (const char* never : {"etc/ai/f.ini", "etc/ai/h.ini"})
    EXPECT_FALSE(QFile::exists(device_.root() + "/" + never))
        << never << ": nothing of a batch refused";
  device_.set_faults("{}");
  EXPECT_EQ(on_device("etc/ai/limits.ini"), changed);
  EXPECT_EQ(on_device("etc/ai/extra/notes.txt"), "new notes\n");
  // The file after the refused one. Its missing status above and its absence on disk have to
  // agree.
  EXPECT_FALSE(QFile::exists(device_.root() + "/etc/ai/c.ini"));

  // What went into the multipart parts.
  QHash<QString, QJsonObject> uploads;
  // Goes through the entire log and keeps the first part of each upload. A later upload to the
  // same path would replace the earlier entry; the two paths checked below are uploaded once each.
  for (const QJsonObject& request : device_.requests()) {
    const QJsonArray parts = request["uploads"].toArray();
    if (!parts.isEmpty()) uploads.insert(request["path"].toString(), parts.first().toObject());
  }
  struct Part {
    const char* path;
    const char* filename;
    const char* content_type;
  };
  // The filename is the last path segment only, also for notes.txt, which was given with
  // backslashes. The content type follows the file: text/plain for the notes, image/png for the
  // picture.
  for (const Part& p : {Part{"/api/conf/etc/ai/extra/notes.txt", "notes.txt", "text/plain"},
                        Part{"/api/conf/etc/ai/d.png", "d.png", "image/png"}}) {
    EXPECT_EQ(uploads[p.path]["field"].toString(), "config_file") << p.path;
    EXPECT_EQ(uploads[p.path]["filename"].toString(), p.filename) << p.path;
    EXPECT_EQ(uploads[p.path]["content_type"].toString(), p.content_type) << p.path;
  }

  // The recorded output request id leads to the action's output.
  const auto first = await_result<BatchUploadResult>(seen_, [&](auto callback) {
    oper_.conf_upload_batch(callback, dev1_, {{"etc/ai/limits.ini", "x=1\n"}},
                            {{"ai-deepstream@parking", "restart"}});
  });
  ASSERT_TRUE(first && first->all_succeeded);
  // value() gives a default result if the service is missing, so the status check that follows
  // also proves that the action was recorded.
  const ServiceActionResult action = first->service_results.value("ai-deepstream@parking");
  EXPECT_EQ(action.status, "OK");
  ASSERT_TRUE(action.request_id);
  // 30 polls 100 ms apart allow about 3 s, well above the time the simulated device needs to
  // produce an output.
  oper_.set_output_polling({100ms, 30, 30});
  const auto output = await_result<std::optional<QJsonValue>>(
      seen_, [&](auto callback) { oper_.service_output(callback, dev1_, *action.request_id); });
  // The outer optional says that the callback ran, the inner one that the device had an output for
  // this request id. Both have to hold before the value is read.
  ASSERT_TRUE(output && *output);
  EXPECT_EQ((*output)->toObject()["cmd"].toString(), "systemctl restart ai-deepstream@parking");
}

TEST_F(OperOperationsTest, BatchUploadWithDeleteDeletesFirstAndGoesOnAfterARefusal) {
  // With a width of one the requests are sent one after another, which makes the exact sequence
  // checked below predictable.
  oper_.set_batch_width(1);
  const int mark = log_mark();
  const auto got = await_result<BatchUploadWithDeleteResult>(seen_, [&](auto callback) {
    oper_.conf_upload_batch_with_delete(callback, dev1_, {{"etc/ai/streams/stream1", "uri=x\n"}},
                                        {"etc\\ai\\streams\\stream2", "etc/ai/never-there.ini"},
                                        {{"ai-deepstream@entrance", "restart"}});
  });
  ASSERT_TRUE(got);
  // The 404 for never-there.ini does not count as a failure: the uploads and the service restart
  // still follow.
  EXPECT_TRUE(got->all_succeeded);
  // Deletions are recorded under the caller's own spelling, backslashes included, while upload
  // statuses use forward slashes. A lookup has to respect that difference.
  EXPECT_EQ(got->delete_statuses, (QMap<QString, int>{{"etc\\ai\\streams\\stream2", 200},
                                                      {"etc/ai/never-there.ini", 404}}));
  EXPECT_EQ(got->upload_statuses, (QMap<QString, int>{{"etc/ai/streams/stream1", 200}}));
  EXPECT_EQ(got->service_results.keys(), QStringList{"ai-deepstream@entrance"});
  // Five requests: two deletions, one listing, one upload, one restart. The listing comes after
  // the deletions, so the choice between PUT and POST is based on what is left on the device.
  EXPECT_EQ(requests_since(mark, 5),
            (QStringList{"oper DELETE /api/conf/etc/ai/streams/stream2",
                         "oper DELETE /api/conf/etc/ai/never-there.ini",
                         "oper GET /api/conf/etc/ai/streams/list",
                         "oper PUT /api/conf/etc/ai/streams/stream1",
                         "oper POST /api/services/ai-deepstream@entrance/restart"}));
  EXPECT_FALSE(QFile::exists(device_.root() + "/etc/ai/streams/stream2"));
  EXPECT_EQ(on_device("etc/ai/streams/stream1"), "uri=x\n");
}

// A batch's requests run several at a time over the device's pool: never more connections than
// the width, and every answer still lands under its own file.
TEST_F(OperOperationsTest, BatchRequestsRunSeveralAtATimeOverOneDevicesPool) {
  // Small compared with the 16 files, so the batch cannot go out all at once and connections have
  // to be used again.
  constexpr int WIDTH = 4;
  oper_.set_batch_width(WIDTH);
  // Answers that take a while keep several requests on their way at once.
  device_.set_faults(R"({"oper": {"delay_ms": 30}})");
  FilesToUpload files;
  QStringList paths;
  for (int i = 0; i < 16; ++i) {
    const QString path = QStringLiteral("etc/ai/many/file%1.ini").arg(i, 2, 10, QChar('0'));
    // Each file carries its own index, so an answer stored under another file's path would show up
    // as wrong bytes and not pass unnoticed.
    files.append({path, QStringLiteral("[f]\nindex=%1\n").arg(i).toUtf8()});
    paths << path;
  }
  const auto uploaded = await_result<BatchUploadResult>(
      seen_, [&](auto callback) { oper_.conf_upload_batch(callback, dev1_, files, {}); });
  ASSERT_TRUE(uploaded);
  EXPECT_TRUE(uploaded->all_succeeded);
  EXPECT_EQ(uploaded->upload_statuses.size(), files.size());
  for (const auto& [path, bytes] : files) {
    // A path without a status reads as 0 here, so a file that was skipped fails the check as well.
    EXPECT_EQ(uploaded->upload_statuses.value(path), 200) << path.toStdString();
    EXPECT_EQ(on_device(path), bytes) << path.toStdString();
  }

  // Fetches the same 16 files through the pool the uploads used, now checking that answers
  // arriving in any order are matched to their paths.
  const auto fetched = await_result<FetchedFiles>(
      seen_, [&](auto callback) { oper_.conf_files_get(callback, dev1_, paths); });
  ASSERT_TRUE(fetched);
  EXPECT_TRUE(fetched->failed.isEmpty());
  for (const auto& [path, bytes] : files)
    EXPECT_EQ(fetched->files.value(path), bytes) << path.toStdString();

  const auto listed = await_result<ConfPaths>(seen_, [&](auto callback) {
    oper_.conf_list_paths(callback, dev1_, {"etc/ai/many", "etc/ai/streams", "etc/ai/backend"}, {});
  });
  ASSERT_TRUE(listed);
  for (const char* file :
       {"etc/ai/many/file15.ini", "etc/ai/streams/stream2", "etc/ai/backend/network.ini"})
    EXPECT_TRUE(listed->files.contains(file)) << file;

  // The uploads, fetches and listings above all went to this device and share its pool. That is at
  // least 35 requests, so a count of four or fewer opened connections is possible only through
  // reuse, and a count above one shows that requests overlapped.
  const http::ConnectionPool* pool = oper_.getOperCon(dev1_)->pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_GT(pool->connections_opened(), 1) << "requests overlapped";
  EXPECT_LE(pool->connections_opened(), WIDTH) << "one connection per request at once, reused";
  EXPECT_EQ(seen_.starts, seen_.stops);
}

TEST_F(OperOperationsTest, AParallelBatchSendsNothingNewAfterTheFirstRefusedFile) {
  constexpr int WIDTH = 4;
  constexpr int FILES = 20;
  oper_.set_batch_width(WIDTH);
  // The second upload is refused, and the 50 ms delay keeps others on their way while that refusal
  // arrives.
  device_.set_faults(R"({"upload_fail_at": 2, "oper": {"delay_ms": 50}})");
  FilesToUpload files;
  for (int i = 0; i < FILES; ++i)
    files.append({QStringLiteral("etc/ai/refused/f%1.ini").arg(i), "x=1\n"});
  const auto got = await_result<BatchUploadResult>(seen_, [&](auto callback) {
    oper_.conf_upload_batch(callback, dev1_, files, {{"ai-deepstream@entrance", "restart"}});
  });
  device_.set_faults("{}");
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->all_succeeded);
  EXPECT_TRUE(got->service_results.isEmpty()) << "no service after a refused file";
  const QList<int> statuses = got->upload_statuses.values();
  // One 500 and otherwise only 200: with five recorded files that means one refusal and four
  // successes. Files that were not sent must not appear with a placeholder status.
  EXPECT_EQ(statuses.count(500), 1) << "the device refused one";
  EXPECT_EQ(statuses.count(200), statuses.size() - 1);
  // The files on their way when the refusal came finish; none starts after it. With 50 ms an
  // answer, the others can have sent a few more at most while the refusal was read.
  EXPECT_GE(statuses.size(), 2);
  // At most 12 of the 20 files, so at least eight were held back. The bound is loose because the
  // exact number depends on timing.
  EXPECT_LE(statuses.size(), 3 * WIDTH);
  // Covers the files that were not sent too: they have no status and must not exist on the device.
  for (const auto& [path, bytes] : files) {
    const auto status = got->upload_statuses.constFind(path);
    const bool written = QFile::exists(device_.root() + "/" + path);
    EXPECT_EQ(written, status != got->upload_statuses.constEnd() && *status == 200)
        << path.toStdString() << ": on the device exactly when it answered 200";
  }
  EXPECT_TRUE(device_.requests("/api/services/").isEmpty());
}

TEST_F(OperOperationsTest, AFileOverTheBodyLimitIsReportedAndTheBatchGoesOn) {
  const QByteArray stream = on_device("etc/ai/streams/stream1");
  const QByteArray picture = on_device("etc/ai/streams/stream1_background.jpg");
  // The limit set below is one byte above the size of stream1, so this makes sure that the picture
  // really exceeds it. The expectations also rely on stream2 fitting within the limit.
  ASSERT_GT(picture.size(), stream.size() + 1);
  // Changes a copy of the current options and sets it back, so the other settings keep their
  // values.
  ConnOptions options = oper_.conn_options();
  options.max_body_bytes = stream.size() + 1;
  oper_.set_conn_options(options);
  const QStringList files{"etc/ai/streams/stream1", "etc/ai/streams/stream1_background.jpg",
                          "etc/ai/streams/stream2"};
  // The texts pile up over the test, so the later check compares against this count. Two new
  // messages, one at the start and one at the end, leave no room for an error message.
  const int errors_before = int(seen_.texts.filter(" - Get config files batched - ").size());
  const auto fetched = await_result<FetchedFiles>(
      seen_, [&](auto callback) { oper_.conf_files_get(callback, dev1_, files); });
  ASSERT_TRUE(fetched) << "the job ends with a result";
  EXPECT_EQ(fetched->files.keys(),
            (QStringList{"etc/ai/streams/stream1", "etc/ai/streams/stream2"}));
  EXPECT_EQ(fetched->files.value("etc/ai/streams/stream1"), stream);
  // Only the oversized file is dropped; stream2, which comes after it in the list, is still
  // fetched.
  ASSERT_EQ(fetched->failed.keys(), QStringList{"etc/ai/streams/stream1_background.jpg"});
  EXPECT_EQ(fetched->failed.first(),
            QStringLiteral("answer larger than the limit of %1 bytes").arg(stream.size() + 1));
  EXPECT_EQ(seen_.texts.filter(" - Get config files batched - ").size(), errors_before + 2)
      << "started and finished, no job error";

  // A connection that breaks is another matter: the whole fetch fails.
  const QJsonObject refusing{
      {"id", "refusing"}, {"developer_mode", true}, {"api_port", test::free_port()}};
  // Uses a record whose port comes from free_port, so connecting is refused. No per-file result is
  // built in this case and the outer optional stays empty.
  const auto unreachable = await_result<FetchedFiles>(
      seen_, [&](auto callback) { oper_.conf_files_get(callback, refusing, files); });
  EXPECT_FALSE(unreachable);
  // Three files were asked for but one error is reported, for the job as a whole. The dot has to
  // match line breaks because the message may span several lines.
  EXPECT_EQ(seen_.texts
                .filter(QRegularExpression(" - Get config files batched - .*connection refused",
                                           QRegularExpression::DotMatchesEverythingOption))
                .size(),
            1)
      << seen_.texts.join("").toStdString();
}

TEST_F(OperOperationsTest, ServiceStatusFoldsRefusalsAndFailuresIntoTexts) {
  test::StandIn stand_in(device_.ports().oper);
  // Only the is-enabled request is replaced. The case that uses this record still expects
  // "inactive", which has to come from the device itself.
  stand_in.answer("/api/services/ai-deepstream@entrance/is-enabled",
                  {404, "application/json",
                   R"({"_status": "Not Found", "_error": "Unit could not be found."})"});
  // Bring the unit to a known state through its actions.
  for (const char* action : {"stop", "enable"}) {
    // Stopping and enabling first gives the "inactive" and "enabled" that the table and the long
    // status below expect, so this loop has to stay ahead of them.
    const auto done = await_result<ServiceActionResult>(seen_, [&](auto callback) {
      oper_.service_action(callback, dev1_, "ai-deepstream@entrance", action);
    });
    ASSERT_TRUE(done) << action;
    EXPECT_EQ(done->status, "OK") << action;
    EXPECT_TRUE(done->request_id && !done->request_id->isEmpty()) << action;
  }
  struct Case {
    const char* what;
    QJsonObject device;
    const char* service;
    ServiceStatus expected;
  };
  // The two halves are judged separately: a refused is-enabled gives "unknown" for that half while
  // the active state is kept. A device that cannot be reached is a different case, with "api
  // error" as the active text and an empty enabled text.
  const Case cases[] = {
      {"stopped and enabled", dev1_, "ai-deepstream@entrance", {"inactive", "enabled"}},
      {"unknown service", dev1_, "no-such-unit", {"unknown", "unknown"}},
      {"is-enabled refused", stand_in.record(), "ai-deepstream@entrance", {"inactive", "unknown"}},
      {"device not connected",
       device_record("nobody"),
       "ai-deepstream@entrance",
       {"api error", ""}},
  };
  for (const Case& c : cases) {
    const int errors = int(seen_.texts.filter(" - Getting service status - ").size());
    const auto got = await_result<ServiceStatus>(
        seen_, [&](auto callback) { oper_.service_status(callback, c.device, c.service); });
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->active, c.expected.active) << c.what;
    EXPECT_EQ(got->enabled, c.expected.enabled) << c.what;
    // Starting and finishing only: no job error.
    EXPECT_EQ(seen_.texts.filter(" - Getting service status - ").size(), errors + 2) << c.what;
  }

  const auto long_status = await_result<QString>(seen_, [&](auto callback) {
    oper_.service_status_long(callback, dev1_, "ai-deepstream@entrance");
  });
  ASSERT_TRUE(long_status);
  EXPECT_TRUE(long_status->contains("Active: inactive (dead)")) << long_status->toStdString();
  // For a refusal the caller gets the body as the status text, so the result is present and the
  // reason can be shown to a user.
  const auto refused_status = await_result<QString>(
      seen_, [&](auto callback) { oper_.service_status_long(callback, dev1_, "no-such-unit"); });
  ASSERT_TRUE(refused_status);
  EXPECT_TRUE(refused_status->contains("could not be found")) << "the refusal's body";

  const auto refused_action = await_result<ServiceActionResult>(seen_, [&](auto callback) {
    oper_.service_action(callback, dev1_, "no-such-unit", "restart");
  });
  ASSERT_TRUE(refused_action);
  // A refused action still reaches the callback, with a default result. Callers have to look at
  // its fields, since the callback running does not mean the action was accepted.
  EXPECT_EQ(*refused_action, ServiceActionResult{});
}

TEST_F(OperOperationsTest, OutputPollingStopsAtItsLimit) {
  const OutputPolling defaults = oper_.output_polling();
  // Written as pause times tries, so either number may change as long as the total waiting time
  // stays the same.
  EXPECT_EQ(defaults.pause * defaults.output_tries, 3s) << "about 3 s before giving up";
  EXPECT_EQ(defaults.pause * defaults.action_tries, 6s);

  // Returns an empty id if the start failed. It uses EXPECT because gtest's ASSERT macros return
  // without a value and cannot be used in a lambda that returns a string.
  const auto start_action = [&](const char* service) {
    const auto started = await_result<ServiceActionResult>(
        seen_, [&](auto callback) { oper_.service_action(callback, dev1_, service, "restart"); });
    EXPECT_TRUE(started && started->request_id);
    return started && started->request_id ? *started->request_id : QString();
  };
  // The anchored pattern counts the GET polls alone and leaves out the POST that started the
  // action.
  const auto count_polls = [](const QStringList& requests) {
    return requests.filter(QRegularExpression("^oper GET /api/services/output/")).size();
  };

  // The device needs about 0.9 s: 10 polls 20 ms apart are too few.
  oper_.set_output_polling({20ms, 10, 5});
  // Starts the action before the mark is taken, so the log entries after the mark belong to the
  // polling.
  const QString pending = start_action("ai-deepstream@entrance");
  int mark = log_mark();
  auto timed_out = await_result<std::optional<QJsonValue>>(
      seen_, [&](auto callback) { oper_.service_output(callback, dev1_, pending); });
  ASSERT_TRUE(timed_out && *timed_out);
  // Running out of tries is not a job failure: the timeout text arrives as an ordinary JSON string
  // in the place of the output.
  EXPECT_EQ((*timed_out)->toString(), OUTPUT_TIMEOUT_TEXT);
  EXPECT_EQ(count_polls(requests_since(mark, 10)), 10);

  mark = log_mark();
  const auto action_timed_out = await_result<QJsonValue>(seen_, [&](auto callback) {
    oper_.service_action_with_output(callback, dev1_, "ai-deepstream@parking", "restart");
  });
  ASSERT_TRUE(action_timed_out);
  EXPECT_EQ(action_timed_out->toString(), OUTPUT_TIMEOUT_TEXT);
  // Six entries: the POST that starts the action and five polls, the third value of the polling
  // settings. service_output used the second value, ten, above.
  const QStringList requests = requests_since(mark, 6);
  EXPECT_EQ(requests.first(), "oper POST /api/services/ai-deepstream@parking/restart");
  EXPECT_EQ(count_polls(requests), 5);

  // Enough polls: the output, once ready.
  oper_.set_output_polling({100ms, 30, 30});
  // The action is now "stop", so the command in the output cannot come from the restart that timed
  // out before.
  const auto ready = await_result<QJsonValue>(seen_, [&](auto callback) {
    oper_.service_action_with_output(callback, dev1_, "ai-deepstream@parking", "stop");
  });
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->toObject()["cmd"].toString(), "systemctl stop ai-deepstream@parking");

  const auto unknown_output = await_result<std::optional<QJsonValue>>(
      seen_, [&](auto callback) { oper_.service_output(callback, dev1_, "no-such-request"); });
  // The callback runs, but with an empty inner optional. This is how an unknown request id differs
  // from a timeout, which gives a text.
  ASSERT_TRUE(unknown_output);
  EXPECT_FALSE(*unknown_output) << "none for a refused output request";
  const auto refused = await_result<QJsonValue>(seen_, [&](auto callback) {
    oper_.service_action_with_output(callback, dev1_, "no-such-unit", "restart");
  });
  ASSERT_TRUE(refused);
  // When the action itself is refused there is no request id to poll, and the refusal's body
  // becomes the result. Callers therefore get an object for an output and a string for a timeout
  // or a refusal.
  EXPECT_TRUE(refused->toString().contains("Cannot restart unknown service no-such-unit"))
      << "the refusal's body as text";
}

TEST_F(OperOperationsTest, CameraCredentialsArriveWhole) {
  struct Case {
    const char* user;
    const char* password;
    const char* status;
  };
  // Left unescaped in a query, '&' would end the value, '#' would start a fragment, and '+' and
  // "%20" could both be read as spaces. The second case shows that a wrong password is answered
  // with a status text and does not fail the job.
  const Case cases[] = {
      {"admin", "p&ss=w#rd +%20", "OK"},
      {"admin", "wrong", "Wrong username or password"},
  };
  // The camera checks the password the device got: only a whole one lists.
  const test::Camera camera("p&ss=w#rd +%20");
  for (const Case& c : cases) {
    const int mark = log_mark();
    const auto got = await_result<QJsonObject>(seen_, [&](auto callback) {
      oper_.camera_streams(callback, dev1_, camera.address(), c.user, c.password);
    });
    ASSERT_TRUE(got) << c.password;
    EXPECT_EQ((*got)["_status"].toString(), c.status) << c.password;
    const QList<QJsonObject> requests = device_.requests(mark + 1).mid(mark);
    // Exactly one request may have been made, and stopping here keeps the indexing below valid.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["path"].toString(), "/api/cams/" + camera.address());
    // Compares the decoded query, so it holds however the client escapes the characters, as long
    // as the device reads back the same user and password.
    EXPECT_EQ(requests[0]["query"].toObject(),
              (QJsonObject{{"passwd", c.password}, {"user", c.user}}));
  }
}

TEST_F(OperOperationsTest, UnreachableDevicesFailTheJobWithoutAResult) {
  const auto got = await_result<std::optional<QByteArray>>(seen_, [&](auto callback) {
    oper_.conf_get_async(callback, device_record("nobody"), "etc/ai/limits.ini");
  });
  EXPECT_FALSE(got) << "no result for a failed job";
  // The error has to appear once, under the job's title and with the device's name in it.
  EXPECT_EQ(seen_.texts
                .filter(QRegularExpression(" - Get config file - .*Device nobody is not connected",
                                           QRegularExpression::DotMatchesEverythingOption))
                .size(),
            1)
      << seen_.texts.join("").toStdString();
  // A batch folds the failure into its result instead.
  const auto batch = await_result<BatchUploadResult>(seen_, [&](auto callback) {
    oper_.conf_upload_batch(callback, device_record("nobody"), {{"etc/ai/x.ini", "x"}}, {});
  });
  ASSERT_TRUE(batch);
  EXPECT_FALSE(batch->all_succeeded);
  // Without a connection no file was sent, so x.ini gets no status at all, not a failing one.
  EXPECT_TRUE(batch->upload_statuses.isEmpty());
  // Jobs that fail have to stop as well, so the counts match even though neither operation reached
  // a device.
  EXPECT_EQ(seen_.starts, seen_.stops);
}

}  // namespace
}  // namespace corvexa::api
