// http_request with buffers and the response size limit, delivered the way
// the asynchronous pass delivers them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/DS_Map.h"
#include "base/IBuffer.h"
#include "base/Support_Data_Structures.h"
#include "host/Clock.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "support/BuiltinCall.h"
#include "support/FileGroupFolders.h"
#include "support/PythonHttpServer.h"

namespace {

class HttpRequests : public FileGroupFolders {
protected:
    void TearDown() override {
        // The limit is set by a free function and is not tied to the fixture, so the 100000 of the
        // refusal test is put back to 0 here.
        Http_SetBodyLimit(0);
        FileGroupFolders::TearDown();
    }

    // Waits for the request to finish, then delivers it: its map's entries
    // as text, the record removed.
    static std::map<std::string, std::string> Deliver(int id) {
        // Polls up to 500 times with 20 ms pauses, so about ten seconds pass before the request is
        // given up.
        for (int i = 0; i < 500; ++i) {
            ReapHttpThreads();
            DsMutexLock lock;
            // link points at the pointer that leads to the current record, so unlinking is one
            // assignment whether the record is first or in the middle. Records of other requests
            // and unfinished ones stay in the list.
            for (HTTP_REQ_CONTEXT** link = &g_AsyncRequests.pending; *link; link = &(*link)->next) {
                HTTP_REQ_CONTEXT* record = *link;
                if (record->id != id || record->state != HTTP_REQ_STATE_DONE) continue;
                *link = record->next;
                int32_t map = -1;
                record->completion(record, record->user_data, &map);
                std::map<std::string, std::string> entries;
                // Numbers are cut to whole numbers and turned into text, which is why the tests
                // compare with "200" or "-1".
                DsMap_Get(map)->ForEach([&](const DsMapElement& e) {
                    const char* text = ValueStringText(e.value);
                    entries[ValueStringText(e.key)] = text ? text : std::to_string((int64_t)e.value.val);
                });
                // The entries are copied by now, so the map can go. cleanup is optional and needs
                // the record, so it runs before the delete.
                AsyncMap_Destroy(map);
                if (record->cleanup) record->cleanup(record);
                delete record;
                return entries;
            }
            Host_SleepMilliseconds(20);
        }
        ADD_FAILURE() << "request " << id << " never finished";
        return {};
    }

    PythonHttpServer server;
};

TEST_F(HttpRequests, ABufferWithTenBytesSendsThoseAndAnEmptyOneReceives) {
    const int headers = CreateDsMap();
    // The header limits the body: the buffer gets 16 bytes, but the echoed answer holds the first
    // ten.
    DsMap_Get(headers)->AddRealOrString("Content-Length", 0, "10");
    const int sending = BufferManager_Create(64, buffer_grow, 1);
    IBuffer* source = BufferManager_Get(sending);
    source->WriteRaw("0123456789ABCDEF", 1, 16);  // six more than the length
    const double sent = CallBuiltin("http_request", {S((server.Base() + "/echo").c_str()), S("PUT"),
                                                     R(headers), R(sending)}).val;
    auto answer = Deliver((int)sent);
    EXPECT_EQ(answer["result"], "PUT|0123456789||");
    EXPECT_EQ(answer["status"], "0");

    // Nothing has been written here, so the buffer takes the answer in. Ten bytes must fit into
    // one created with four, so it has to grow.
    const int receiving = BufferManager_Create(4, buffer_grow, 1);
    const double received = CallBuiltin("http_request", {S((server.Base() + "/hello").c_str()), S("GET"), R(-1),
                                                         R(receiving)}).val;
    answer = Deliver((int)received);
    EXPECT_EQ(answer["result"], "10");  // the buffer's new position
    EXPECT_EQ(answer["contentLength"], "10");
    EXPECT_EQ(answer["sizeDownloaded"], "10");
    EXPECT_EQ(answer["http_status"], "200");
    IBuffer* target = BufferManager_Get(receiving);
    // Stops here if the block is too short, because the next check reads ten bytes from it.
    ASSERT_GE(target->size, 10);
    EXPECT_EQ(std::string((const char*)target->data, 10), "hello body");
    BufferManager_Delete(sending);
    BufferManager_Delete(receiving);
    DestroyDsMap(headers);
}

TEST_F(HttpRequests, AnAnswerPastTheLimitIsRefusedWithTheErrorStatus) {
    Http_SetBodyLimit(100000);
    const double id = CallBuiltin("http_get", {S((server.Base() + "/big").c_str())}).val;
    auto answer = Deliver((int)id);
    EXPECT_EQ(answer["status"], "-1");
    EXPECT_EQ(answer["result"], "");

    // The same limit holds for a download to disk, and the refused answer leaves no file in save.
    const double file = CallBuiltin("http_get_file", {S((server.Base() + "/big").c_str()), S("big.bin")}).val;
    answer = Deliver((int)file);
    EXPECT_EQ(answer["status"], "-1");
    EXPECT_FALSE(std::filesystem::exists(save + "/big.bin"));
}

}  // namespace
