// CAMThread: requests from the owner, replies from the worker, and the
// worker's look at a waiting request without taking it.
#include <gtest/gtest.h>
#include <streams.h>

#include <vector>

namespace {

enum Command : DWORD { Double = 1, Peek = 2, Exit = 3 };

// Doubles a number sent after each Double; Peek reports whether a request
// is waiting (it cannot be: CallWorker waits) and what CheckRequest says.
class Worker : public CAMThread {
public:
    std::vector<DWORD> seen;

protected:
    DWORD ThreadProc() override {
        for (;;) {
            DWORD request = GetRequest();
            seen.push_back(request);
            if (request == Exit) {
                Reply(0);
                return 0;
            }
            DWORD param = 0;
            if (request == Peek) {
                Reply(CheckRequest(&param) ? 1 : 0);
                continue;
            }
            Reply(request * 2);
        }
    }
};

TEST(AMThread, RequestsAndRepliesInOrder) {
    Worker worker;
    EXPECT_FALSE(worker.ThreadExists());
    EXPECT_EQ((DWORD)E_FAIL, worker.CallWorker(Double)); // no thread yet
    ASSERT_TRUE(worker.Create());
    EXPECT_FALSE(worker.Create()); // one thread per object
    EXPECT_TRUE(worker.ThreadExists());
    EXPECT_EQ(2u, worker.CallWorker(Double));
    EXPECT_EQ(0u, worker.CallWorker(Peek)); // the request was taken by GetRequest
    EXPECT_EQ(0u, worker.CallWorker(Exit));
    worker.Close();
    EXPECT_FALSE(worker.ThreadExists());
    EXPECT_EQ((std::vector<DWORD>{Double, Peek, Exit}), worker.seen);
}

// A worker that waits on the request's handle and looks before it takes:
// CheckRequest leaves the request for GetRequest.
class Looker : public CAMThread {
public:
    DWORD peeked = 0;
    BOOL looked = FALSE;

protected:
    DWORD ThreadProc() override {
        WaitForSingleObject(GetRequestHandle(), INFINITE);
        looked = CheckRequest(&peeked);
        DWORD request = GetRequest();
        Reply(request + 100);
        return 0;
    }
};

TEST(AMThread, CheckRequestLeavesTheRequestWaiting) {
    Looker looker;
    ASSERT_TRUE(looker.Create());
    EXPECT_EQ(107u, looker.CallWorker(7));
    looker.Close();
    EXPECT_TRUE(looker.looked);
    EXPECT_EQ(7u, looker.peeked);
}

// A worker that leaves at once never replies: the call fails instead of
// waiting for ever.
class Quitter : public CAMThread {
protected:
    DWORD ThreadProc() override { return 0; }
};

TEST(AMThread, CallingAWorkerThatHasEndedFails) {
    Quitter quitter;
    ASSERT_TRUE(quitter.Create());
    EXPECT_EQ((DWORD)E_FAIL, quitter.CallWorker(1));
    quitter.Close();
}

} // namespace
