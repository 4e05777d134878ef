// The per-frame hand-over called directly, for samples no allocator of ours
// would produce: broken yes/no answers and buffers smaller than a frame.
#include "probe_filter.h"
#include "ref.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sample over the test's own memory; it lives on the stack and is never
// handed back to an allocator.
class OddSample : public CMediaSample {
public:
    explicit OddSample(std::vector<BYTE>& memory)
        : CMediaSample(NAME("odd sample"), NULL, &hr_, memory.data(), LONG(memory.size())) {}
    HRESULT sync = S_OK, preroll = S_FALSE, discontinuity = S_FALSE;
    STDMETHODIMP IsSyncPoint() override { return sync; }
    STDMETHODIMP IsPreroll() override { return preroll; }
    STDMETHODIMP IsDiscontinuity() override { return discontinuity; }

private:
    HRESULT hr_ = S_OK;
};

TEST(QvSample, AYesNoQueryWithAnotherAnswerFailsTheFrame) {
    Ref<ProbeFilter> probe(new ProbeFilter);
    std::vector<BYTE> inMemory(64), outMemory(64);
    struct Case {
        const char* what;
        HRESULT OddSample::*answer;
        HRESULT value;
    } cases[] = {{"sync point", &OddSample::sync, E_FAIL},
                 {"preroll", &OddSample::preroll, HRESULT(2)},
                 {"discontinuity", &OddSample::discontinuity, E_NOTIMPL}};
    for (const Case& c : cases) {
        OddSample in(inMemory), out(outMemory);
        EXPECT_EQ(probe->CopySampleProperties(&in, &out), S_OK) << c.what;
        in.*c.answer = c.value;
        EXPECT_EQ(probe->CopySampleProperties(&in, &out), E_UNEXPECTED) << c.what;
        EXPECT_EQ(probe->Transform(&in, &out), E_UNEXPECTED) << c.what;
    }
    EXPECT_TRUE(probe->framesSeen().empty()) << "no broken frame reaches TransformFrame";
}

TEST(QvSample, BuffersSmallerThanAFrameAreRefusedNotOverrun) {
    Ref<ProbeFilter> probe(new ProbeFilter);
    probe->gSrcSize = 64;
    std::vector<BYTE> whole(64), part(63);
    for (bool copy : {true, false}) {
        probe->CopyFrame = copy;
        OddSample wholeIn(whole), wholeOut(whole), partIn(part), partOut(part);
        EXPECT_EQ(probe->Transform(&partIn, &wholeOut), E_UNEXPECTED) << copy;
        EXPECT_EQ(probe->Transform(&wholeIn, &partOut), E_UNEXPECTED) << copy;
        EXPECT_EQ(probe->Transform(&wholeIn, &wholeOut), S_OK) << copy;
    }
    EXPECT_EQ(probe->framesSeen(), (std::vector<int>{3, 6}));
}

} // namespace
