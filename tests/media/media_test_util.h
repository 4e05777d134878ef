// Shared helpers of the media tests: COM on the test thread, graphs, pins.
#pragma once
#include "filter_lookup.h"
#include "test_filters.h"
#include <gtest/gtest.h>
#include <string>

namespace kvtest {

// COM initialised apartment-threaded for each test, as the host does.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }

    static IGraphBuilder* newGraph() {
        IGraphBuilder* graph = NULL;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IGraphBuilder, (void**)&graph));
        return graph;
    }
};

// The filter's pin of that name, with a reference, or null.
inline IPin* pinNamed(IBaseFilter* filter, LPCWSTR name) {
    IPin* pin = NULL;
    return SUCCEEDED(filter->FindPin(name, &pin)) ? pin : NULL;
}

template <class I> I* queryInterface(IUnknown* object, REFIID iid) {
    I* p = NULL;
    object->QueryInterface(iid, (void**)&p);
    return p;
}

} // namespace kvtest
