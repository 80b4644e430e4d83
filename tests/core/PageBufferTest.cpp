// The page buffer: growing keeps what it held, and it can be given back and grown again.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/PageBuffer.h"

TEST(PageBuffer, GrowsKeepingItsBytesAndStartsAgainAfterRelease) {
    TPageBuffer buffer;
    EXPECT_EQ(nullptr, buffer.Data());
    buffer.Reserve(10);
    ASSERT_NE(nullptr, buffer.Data());
    EXPECT_GE(buffer.Capacity(), 10u);
    const size_t first = buffer.Capacity();
    std::memset(buffer.Data(), 'a', first);
    buffer.Data()[first - 1] = 'z';

    buffer.Reserve(first * 300 + 1);
    EXPECT_GE(buffer.Capacity(), first * 300 + 1);
    EXPECT_EQ(std::string(first - 1, 'a') + 'z', std::string(buffer.Data(), first));
    buffer.Data()[buffer.Capacity() - 1] = 'q';  // the new pages are writable

    // Far larger, and it still keeps its bytes.
    const size_t before = buffer.Capacity();
    buffer.Reserve((size_t{5} << 20) + 3);
    EXPECT_GE(buffer.Capacity(), (size_t{5} << 20) + 3);
    EXPECT_EQ('a', buffer.Data()[0]);
    EXPECT_EQ('q', buffer.Data()[before - 1]);
    buffer.Data()[buffer.Capacity() - 1] = 'q';

    // Past the addresses it took at first the buffer moves, and keeps its bytes.
    buffer.Reserve((size_t{1} << 30) + 1);
    EXPECT_GE(buffer.Capacity(), (size_t{1} << 30) + 1);
    EXPECT_EQ('a', buffer.Data()[0]);
    EXPECT_EQ('q', buffer.Data()[before - 1]);
    buffer.Data()[buffer.Capacity() - 1] = 'q';

    const size_t grown = buffer.Capacity();
    buffer.Reserve(5);  // never shrinks
    EXPECT_EQ(grown, buffer.Capacity());

    TPageBuffer moved(std::move(buffer));
    EXPECT_EQ(nullptr, buffer.Data());
    EXPECT_EQ('q', moved.Data()[grown - 1]);
    moved.Release();
    EXPECT_EQ(0u, moved.Capacity());
    moved.Reserve(1);
    EXPECT_NE(nullptr, moved.Data());
}
