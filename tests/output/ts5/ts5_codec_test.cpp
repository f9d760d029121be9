// The TS5 block codec: the four encoders byte for byte, their common limits, counting against
// writing, the chain selection (tie order, the quick-mode floor, six passes at most) and round trips
// through the reader's decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "negora/output/ts5/ts5_codec.h"
#include "tools/ts5/ts5_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kRoomy = 1 << 20;

Bytes repeat(size_t count, uint8_t value) { return Bytes(count, value); }
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes text(const char* s) { return Bytes(s, s + strlen(s)); }
Bytes periodic(const Bytes& unit, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

enum Encoder { kRuns, kDelta, kSparse, kRank };

size_t encode(Encoder e, int group, uint8_t* dst, size_t capacity, const Bytes& in) {
  switch (e) {
    case kRuns:
      return ts5_EncodeRuns(dst, capacity, in.data(), in.size());
    case kDelta:
      return ts5_EncodeDeltaRuns(dst, capacity, in.data(), in.size());
    case kSparse:
      return ts5_EncodeSparse(dst, capacity, in.data(), in.size());
    case kRank:
      return ts5_EncodeRankPack(dst, capacity, in.data(), in.size(), group);
  }
  return 0;
}

// Writes with the encoder into a roomy buffer and checks that counting gives the same size.
Bytes encodeChecked(Encoder e, int group, const Bytes& in) {
  Bytes out(kRoomy);
  const size_t written = encode(e, group, out.data(), out.size(), in);
  EXPECT_EQ(encode(e, group, nullptr, out.size(), in), written) << "counting differs from writing";
  out.resize(written);
  return out;
}

// Expected output; -1 marks a free byte (filler, unused nibble) whose value does not matter.
struct Expected {
  std::vector<int> bytes;
};
Expected hex(std::initializer_list<int> b) { return Expected{std::vector<int>(b)}; }

struct ExampleRow {
  const char* name;
  Encoder encoder;
  Bytes input;
  Expected output;
  int freeNibbleMask;  // for delta runs: the low nibble of a byte marked -2 must match
};

constexpr int X = -1;  // free byte

TEST(Ts5Encoders, ExamplesByteForByte) {
  const ExampleRow rows[] = {
      {"runs: ten 0x41", kRuns, repeat(10, 0x41), hex({0x89, 0x41, 0x00}), 0},
      {"runs: 300 zeros, long run", kRuns, repeat(300, 0), hex({0x80, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00}), 0},
      {"runs: 200 bytes 7", kRuns, repeat(200, 7), hex({0xFF, 0x07, 0xC7, 0x07, 0x00}), 0},
      {"runs: abcdefgh, scan stops 4 before the end", kRuns, text("abcdefgh"),
       hex({0x03, 'a', 'b', 'c', 'd', 0x03, 'e', 'f', 'g', 'h', 0x00}), 0},
      {"runs: 129 equal = 128-run + 3-byte literal with filler", kRuns, repeat(129, 9),
       hex({0xFF, 0x09, 0x02, 0x09, X, X, 0x00}), 0},
      {"runs: 130 equal = 128-run + literal of 2 and filler", kRuns, repeat(130, 9),
       hex({0xFF, 0x09, 0x02, 0x09, 0x09, X, 0x00}), 0},
      {"runs: 131 equal = 128-run + 3-run", kRuns, repeat(131, 9), hex({0xFF, 0x09, 0x82, 0x09, 0x00}), 0},
      {"runs: 256 equal = two 128-runs", kRuns, repeat(256, 9), hex({0xFF, 0x09, 0xFF, 0x09, 0x00}), 0},
      {"runs: 257 equal = one long run", kRuns, repeat(257, 9), hex({0x80, 0x01, 0x01, 0x00, 0x00, 0x09, 0x00}), 0},
      {"runs: one byte left = 3-byte literal", kRuns, text("a"), hex({0x02, 'a', X, X, 0x00}), 0},
      {"runs: two bytes left = 3-byte literal", kRuns, text("ab"), hex({0x02, 'a', 'b', X, 0x00}), 0},
      // 140 bytes without three equal in a row: one long literal of 136, then 4 left.
      {"runs: a literal above 128 bytes is long", kRuns, periodic(text("ab"), 70), hex({}), 0},
      {"delta: the worked example", kDelta, Bytes{10, 12, 14, 13, 13, 20, 21, 22},
       hex({0x87, 0x0A, 0x99, 0x76, 0x8E, -2, 0x00}), 0x8},
      {"delta: steps of -7 form a run", kDelta, Bytes{50, 43, 36, 29, 22, 15}, hex({0x85, 50, 0x00, 0x00, -2, 0x00}),
       0x0},
      {"delta: steps of 8 break every run", kDelta, Bytes{10, 18, 26, 34, 42, 50, 58},
       hex({0x06, 10, 18, 26, 34, 42, 50, 58, 0x00}), 0},
      {"sparse: the worked example", kSparse, Bytes{0, 0, 5, 0, 0, 0, 0, 9, 0, 0},
       hex({0x00, 0x0A, 0x00, 0x00, 0x00, 0x84, 0x05, 0x09, 0x00}), 0},
      {"sparse: most frequent byte, lowest on ties", kSparse, Bytes{7, 3, 7, 3},
       hex({0x03, 0x04, 0x00, 0x00, 0x00, 0x05, 0x07, 0x07}), 0},
  };
  for (const ExampleRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes out = encodeChecked(row.encoder, 4, row.input);
    if (row.output.bytes.empty()) {
      // Long literal: 0x01, u32 length, the bytes; checked structurally below.
      ASSERT_GE(out.size(), 6u);
      EXPECT_EQ(out[0], 0x01);
      const uint32_t length = out[1] | out[2] << 8 | out[3] << 16 | uint32_t(out[4]) << 24;
      EXPECT_EQ(length, 136u);
      EXPECT_EQ(0, memcmp(out.data() + 5, row.input.data(), length));
      continue;
    }
    ASSERT_EQ(out.size(), row.output.bytes.size());
    for (size_t i = 0; i < out.size(); ++i) {
      const int want = row.output.bytes[i];
      if (want == X) continue;
      if (want == -2) {
        EXPECT_EQ(out[i] & 0x0F, row.freeNibbleMask) << "byte " << i;
        continue;
      }
      EXPECT_EQ(out[i], want) << "byte " << i;
    }
  }
}

// Plain encoders written straight from the token rules, byte at a time, to check the codec's
// faster scans against on inputs where runs and literals start at every offset.
void refLiteral(Bytes* out, const Bytes& in, size_t i, size_t length) {
  if (length > 128) {
    out->push_back(0x01);
    for (int k = 0; k < 4; ++k) out->push_back(uint8_t(length >> (8 * k)));
  } else {
    length = std::max<size_t>(length, 3);
    out->push_back(uint8_t(length - 1));
  }
  for (size_t k = 0; k < length; ++k) out->push_back(i + k < in.size() ? in[i + k] : 0);
}

Bytes refRuns(const Bytes& in) {
  Bytes out;
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    size_t r = 1;
    while (i + r < n && r < 131072 && in[i + r] == in[i]) ++r;
    if (r >= 257) {
      out.push_back(0x80);
      for (int k = 0; k < 4; ++k) out.push_back(uint8_t(r >> (8 * k)));
      out.push_back(in[i]);
      i += r;
      continue;
    }
    if (r > 128) r = 128;
    if (r >= 3) {
      out.push_back(uint8_t((r - 1) | 0x80));
      out.push_back(in[i]);
      i += r;
      continue;
    }
    size_t length = n - i;
    if (n - i >= 6) {
      size_t j = 0;
      while (i + j + 4 < n && j < 131072 &&
             !(in[i + j] == in[i + j + 1] && in[i + j + 1] == in[i + j + 2] && (j > 3 || in[i + j + 3] == in[i + j])))
        ++j;
      length = j;
    }
    refLiteral(&out, in, i, length);
    i += std::max<size_t>(length, length > 128 ? length : 3);
  }
  out.push_back(0);
  return out;
}

Bytes refDeltaRuns(const Bytes& in) {
  Bytes out;
  const size_t n = in.size();
  auto near = [&](size_t a) { return std::abs(int(in[a]) - int(in[a - 1])) < 8; };
  for (size_t i = 0; i < n;) {
    size_t r = 1;
    while (i + r < n && r < 131072 && near(i + r)) ++r;
    r &= ~size_t(1);
    if (r >= 130 && r <= 256) r = 128;
    if (r >= 6) {
      if (r > 128) {
        out.push_back(0x80);
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(r >> (8 * k)));
      } else {
        out.push_back(uint8_t((r - 1) | 0x80));
      }
      out.push_back(in[i]);
      for (size_t k = 0; k < r / 2; ++k) {
        const size_t a = i + 2 * k + 1;
        const int lo = (in[a] - in[a - 1] + 7) & 15;
        const int hi = a + 1 < n ? (in[a + 1] - in[a] + 7) & 15 : 0;
        out.push_back(uint8_t(lo | hi << 4));
      }
      i += r;
      continue;
    }
    size_t length = n - i;
    if (n - i >= 16) {
      size_t j = 0;
      for (; i + j + 12 < n && j < 131072; ++j) {
        bool all = true;
        for (size_t k = 1; k <= 6; ++k) all = all && near(i + j + k);
        if (all) break;
      }
      length = std::min<size_t>(j + 1, 131072);
    }
    refLiteral(&out, in, i, length);
    i += length > 128 ? length : std::max<size_t>(length, 3);
  }
  out.push_back(0);
  return out;
}

TEST(Ts5Encoders, RunsAndDeltaRunsFollowTheTokenRulesEverywhere) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    // Short stretches of equal, smooth and noisy bytes, so that tokens start at every alignment.
    Bytes in;
    const size_t n = 1 + rng() % (round < 300 ? 600 : 70000);
    while (in.size() < n) {
      const size_t len = 1 + rng() % (rng() % 4 == 0 ? 400 : 24);
      const int kind = int(rng() % 4);
      uint8_t v = uint8_t(rng());
      for (size_t k = 0; k < len && in.size() < n; ++k) {
        if (kind == 1) v = uint8_t(v + int(rng() % 15) - 7);
        if (kind == 2) v = uint8_t(rng());
        if (kind == 3) v = uint8_t(v + (rng() % 8 == 0 ? 8 : 0));
        in.push_back(v);
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " bytes");
    Bytes out(in.size() * 2 + 64);
    const Bytes runs = refRuns(in);
    size_t size = ts5_EncodeRuns(out.data(), out.size(), in.data(), in.size());
    if (runs.size() < in.size() + 16 || size != 0) {
      ASSERT_EQ(Bytes(out.begin(), out.begin() + size), runs) << "byte runs";
    }
    const Bytes delta = refDeltaRuns(in);
    size = ts5_EncodeDeltaRuns(out.data(), out.size(), in.data(), in.size());
    if (delta.size() < in.size() + 16 || size != 0) {
      ASSERT_EQ(Bytes(out.begin(), out.begin() + size), delta) << "delta runs";
    }
  }
}

TEST(Ts5Encoders, RankPackWorkedExample) {
  const Bytes in = concat({repeat(1000, 3), repeat(500, 7), repeat(500, 3)});
  const Bytes out = encodeChecked(kRank, 4, in);
  ASSERT_EQ(out.size(), 699u);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x07);
  EXPECT_EQ(out[2], 0x00);  // absent values follow by value
  EXPECT_EQ(out[3], 0x01);
  EXPECT_EQ(out[255], 0xFF);
  EXPECT_EQ(out[256] | out[257] << 8 | out[258] << 16 | out[259] << 24, 2000);
  EXPECT_EQ(out[260], 3);
  auto bit = [&](size_t k) { return (out[261 + k / 8] >> (k % 8)) & 1; };
  // Groups 0..249 hold value 3 (rank 0): width 1, all seven bits zero. Groups 250..374 hold value 7
  // (rank 1): width-1 = 000, then four codes of 1.
  for (size_t k = 0; k < 250 * 7; ++k) ASSERT_EQ(bit(k), 0) << "bit " << k;
  for (size_t g = 250; g < 375; ++g) {
    const size_t k = g * 7;
    ASSERT_EQ(bit(k) + bit(k + 1) + bit(k + 2), 0) << "group " << g;
    ASSERT_EQ(bit(k + 3) + bit(k + 4) + bit(k + 5) + bit(k + 6), 4) << "group " << g;
  }
}

TEST(Ts5Encoders, RankPackGroupsAndWidths) {
  // Ranks 0..5 in one group need width 3; the last group repeats the last byte.
  const Bytes in = concat({repeat(3000, 1), Bytes{2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6}});
  for (int group : {1, 2, 3, 4, 8, 16, 0, 40}) {
    SCOPED_TRACE(group);
    const Bytes out = encodeChecked(kRank, group, in);
    ASSERT_GT(out.size(), 261u);
    const int clamped = group < 1 ? 1 : group > 16 ? 16 : group;
    EXPECT_EQ(out[260], clamped - 1);
    size_t produced = 0, slack = 0;
    Bytes back(in.size() + 64);
    std::string error;
    ASSERT_TRUE(ts5read_DecodeCodec(kTs5CodecRankPack, out.data(), out.size(), back.data(), back.size(), &produced,
                                    &slack, &error))
        << error;
    back.resize(produced);
    EXPECT_EQ(back, in);
  }
}

TEST(Ts5Encoders, FailAtInputPlus16AndRankPackFloor) {
  struct Row {
    const char* name;
    Encoder encoder;
    int group;
    Bytes input;
    bool fails;
  };
  Bytes distinct(256);
  for (int i = 0; i < 256; ++i) distinct[i] = uint8_t(i);
  const Row rows[] = {
      {"runs: literals that cost more than they carry", kRuns, 0, periodic(Bytes{1, 1, 1, 2, 0, 0, 0, 0, 1}, 44), true},
      {"delta: literals that cost more than they carry", kDelta, 0, periodic(Bytes{0, 0, 0, 0x14, 0, 0, 0, 0}, 44),
       true},
      {"sparse: 256 distinct bytes", kSparse, 0, distinct, true},
      {"rank pack: 245 equal bytes, groups of 16", kRank, 16, repeat(245, 0), true},
      {"rank pack: 245 random bytes", kRank, 4, Bytes(distinct.begin(), distinct.begin() + 245), true},
      {"rank pack: 1 byte", kRank, 4, Bytes{5}, true},
      {"rank pack: 400 bytes of two values", kRank, 4, periodic(Bytes{0, 1}, 200), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes out(kRoomy);
    const size_t written = encode(row.encoder, row.group, out.data(), out.size(), row.input);
    EXPECT_EQ(encode(row.encoder, row.group, nullptr, out.size(), row.input), written);
    if (row.fails) {
      EXPECT_EQ(written, 0u);
    } else {
      EXPECT_GT(written, 0u);
      EXPECT_LT(written, row.input.size() + 16);
    }
  }
  // No block of 245 bytes or fewer ever uses the rank pack.
  for (size_t n = 1; n <= 245; ++n) {
    const Bytes zeros(n, 0);
    ASSERT_EQ(ts5_EncodeRankPack(nullptr, kRoomy, zeros.data(), n, 16), 0u) << n;
  }
}

// Generated inputs of the kinds the layer streams hold.
Bytes generate(std::mt19937& rng, size_t n, int kind) {
  Bytes d(n);
  const int vals = 2 + int(rng() % 5);
  const size_t per = 1 + rng() % 40;
  for (size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0:
        d[i] = uint8_t(rng());
        break;  // noise
      case 1:
        d[i] = uint8_t((i / per) % vals * 40);
        break;  // runs
      case 2:
        d[i] = uint8_t(i / per + (rng() % 5));
        break;  // gradient with noise
      case 3:
        d[i] = rng() % 50 == 0 ? uint8_t(rng()) : 0xEE;
        break;  // sparse on a background
      case 4:
        d[i] = uint8_t(rng() % vals * 37);
        break;  // few values
      case 5:
        d[i] = rng() % 4 ? 0 : uint8_t(rng() % vals * 37);
        break;  // few values, sparse
      default:
        d[i] = uint8_t((i * i / per) >> 3);
        break;  // smooth curve
    }
  }
  return d;
}

TEST(Ts5Encoders, CountingMatchesWritingAndCapacityIsKept) {
  std::mt19937 rng(1234);
  const int groups[] = {1, 2, 3, 4, 8, 16};
  for (int round = 0; round < 120; ++round) {
    const size_t n = round < 60 ? 1 + rng() % 400 : 1 + rng() % 20000;
    const Bytes in = generate(rng, n, round % 7);
    for (int e = kRuns; e <= kRank; ++e) {
      const int group = groups[round % 6];
      SCOPED_TRACE("round " + std::to_string(round) + " encoder " + std::to_string(e));
      const size_t counted = encode(Encoder(e), group, nullptr, kRoomy, in);
      if (counted == 0) continue;
      // Exactly sized heap buffers: the sanitizers catch any byte written past them.
      auto exact = std::make_unique<uint8_t[]>(counted);
      EXPECT_EQ(encode(Encoder(e), group, exact.get(), counted, in), counted);
      auto shortBuf = std::make_unique<uint8_t[]>(counted - 1 ? counted - 1 : 1);
      EXPECT_EQ(encode(Encoder(e), group, shortBuf.get(), counted - 1, in), 0u);
      EXPECT_EQ(encode(Encoder(e), group, nullptr, counted - 1, in), 0u);
    }
  }
}

// --- Chain selection ---------------------------------------------------------------------------

struct Packed {
  Bytes stored;
  uint8_t chain[16];
  int passes() const {
    int k = 0;
    while (k < 6 && chain[2 * k]) ++k;
    return k;
  }
};

class Ts5Pack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ts5_AllocWorkArea(&work_, 1 << 20)); }
  void TearDown() override { ts5_FreeWorkArea(&work_); }
  Packed pack(const Bytes& in, int thorough) {
    Packed p;
    const uint8_t* stored = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(ts5_PackBlock(&work_, in.data(), uint32_t(in.size()), thorough, &stored, &size, p.chain), kTs5PackOk);
    p.stored.assign(stored, stored + size);
    return p;
  }
  Ts5WorkArea work_{};
};

TEST_F(Ts5Pack, SmallBlocksAndSingleSteps) {
  // Quick mode stores blocks below 16 bytes; thorough mode compresses them.
  for (size_t n = 1; n < 16; ++n) {
    const Packed p = pack(Bytes(n, 0), 0);
    EXPECT_EQ(p.passes(), 0) << n;
    EXPECT_EQ(p.stored, Bytes(n, 0)) << n;
  }
  const Packed sixteen = pack(Bytes(16, 0), 0);
  EXPECT_EQ(sixteen.stored, (Bytes{0x8F, 0x00, 0x00}));
  const Packed ten = pack(Bytes(10, 0), 1);
  EXPECT_EQ(ten.stored, (Bytes{0x89, 0x00, 0x00}));
  EXPECT_EQ(ten.chain[0], kTs5CodecRuns);
  for (int k = 1; k < 16; ++k) EXPECT_EQ(ten.chain[k], 0) << k;

  // 300 zeros: one pass of byte runs; the 7-byte result is below the quick floor.
  const Packed zeros = pack(Bytes(300, 0), 0);
  EXPECT_EQ(zeros.stored, (Bytes{0x80, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(zeros.passes(), 1);
  EXPECT_EQ(zeros.chain[0], kTs5CodecRuns);

  // Incompressible bytes are stored with an all-zero chain.
  std::mt19937 rng(9);
  const Bytes noise = generate(rng, 5000, 0);
  const Packed stored = pack(noise, 1);
  EXPECT_EQ(stored.passes(), 0);
  EXPECT_EQ(stored.stored, noise);
}

TEST_F(Ts5Pack, EqualSizesGoToTheEarlierCodec) {
  struct Row {
    const char* name;
    Bytes input;
    uint8_t winner;
  };
  const Row rows[] = {
      // byte runs 14 = delta runs 14
      {"runs before delta runs", Bytes{0, 0, 0, 0, 0, 3, 0, 3, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 3, 0},
       kTs5CodecRuns},
      // byte runs 9 = sparse 9
      {"runs before sparse", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, kTs5CodecRuns},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t a = ts5_EncodeRuns(nullptr, kRoomy, row.input.data(), row.input.size());
    const size_t b = ts5_EncodeDeltaRuns(nullptr, kRoomy, row.input.data(), row.input.size());
    const size_t c = ts5_EncodeSparse(nullptr, kRoomy, row.input.data(), row.input.size());
    ASSERT_TRUE(a == b || a == c) << "fixture no longer ties: " << a << " " << b << " " << c;
    EXPECT_EQ(pack(row.input, 0).chain[0], row.winner);
  }

  // Every pass picks the smallest trial, the earliest in the order runs, delta runs, sparse, rank
  // pack 4 (and with thorough compression 2, 3, 8, 16) on equal sizes, and only when smaller.
  const int groups[] = {4, 2, 3, 8, 16};
  std::mt19937 rng(77);
  int ties = 0;
  for (int round = 0; round < 3000; ++round) {
    const int thorough = round % 2;
    const size_t n = round % 3 == 0 ? 246 + rng() % 300 : 16 + rng() % 60;
    const Bytes in = generate(rng, n, 1 + round % 6);
    size_t sizes[8] = {ts5_EncodeRuns(nullptr, work_.buffer_size, in.data(), n),
                       ts5_EncodeDeltaRuns(nullptr, work_.buffer_size, in.data(), n),
                       ts5_EncodeSparse(nullptr, work_.buffer_size, in.data(), n)};
    const int trials = thorough ? 8 : 4;
    for (int g = 0; g < trials - 3; ++g)
      sizes[3 + g] = ts5_EncodeRankPack(nullptr, work_.buffer_size, in.data(), n, groups[g]);
    int best = -1;
    int tied = 0;
    for (int t = 0; t < trials; ++t) {
      if (sizes[t] == 0 || sizes[t] >= n) continue;
      if (best < 0 || sizes[t] < sizes[best]) {
        best = t;
        tied = 0;
      } else if (sizes[t] == sizes[best]) {
        ++tied;
      }
    }
    const uint8_t ids[8] = {1, 2, 7, 6, 6, 6, 6, 6};
    const Packed p = pack(in, thorough);
    ASSERT_EQ(p.chain[0], best < 0 ? 0 : ids[best]) << "round " << round;
    if (best >= 0) ties += tied > 0;
  }
  EXPECT_GT(ties, 10) << "generated inputs should include equal trial sizes";
}

TEST_F(Ts5Pack, AtMostSixPasses) {
  Bytes in(1000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t((i / 4) % 4);
  const Packed p = pack(in, 0);
  ASSERT_EQ(p.passes(), 6);
  for (int k = 12; k < 16; ++k) EXPECT_EQ(p.chain[k], 0);
  for (int k = 1; k < 12; k += 2) EXPECT_EQ(p.chain[k], 0);
  // A seventh pass would still have made it smaller: the limit is what stopped the chain.
  Ts5WorkArea again{};
  ASSERT_TRUE(ts5_AllocWorkArea(&again, 1 << 20));
  const uint8_t* stored = nullptr;
  uint32_t size = 0;
  uint8_t chain[16];
  ASSERT_EQ(ts5_PackBlock(&again, p.stored.data(), uint32_t(p.stored.size()), 0, &stored, &size, chain), kTs5PackOk);
  EXPECT_NE(chain[0], 0);
  EXPECT_LT(size, p.stored.size());
  ts5_FreeWorkArea(&again);

  Bytes back;
  std::string error;
  ASSERT_TRUE(ts5read_DecodeBlock(p.stored.data(), p.stored.size(), p.chain, uint32_t(in.size()), &back, &error))
      << error;
  EXPECT_EQ(back, in);
}

TEST_F(Ts5Pack, RefusesBadArguments) {
  const uint8_t* stored = nullptr;
  uint32_t size = 0;
  uint8_t chain[16];
  const Bytes in(70000, 1);
  EXPECT_EQ(ts5_PackBlock(&work_, in.data(), 0, 0, &stored, &size, chain), kTs5PackFailed);
  EXPECT_EQ(ts5_PackBlock(&work_, in.data(), 65537, 0, &stored, &size, chain), kTs5PackFailed);
  EXPECT_EQ(ts5_PackBlock(nullptr, in.data(), 10, 0, &stored, &size, chain), kTs5PackFailed);
  Ts5WorkArea small{};
  ASSERT_TRUE(ts5_AllocWorkArea(&small, 10));
  EXPECT_EQ(small.buffer_size, 12u + 4096u);
  EXPECT_EQ(ts5_PackBlock(&small, in.data(), 5000, 0, &stored, &size, chain), kTs5PackFailed);
  EXPECT_EQ(ts5_PackBlock(&small, in.data(), 4108, 1, &stored, &size, chain), kTs5PackOk);
  ts5_FreeWorkArea(&small);
}

TEST_F(Ts5Pack, RoundTripsThroughTheReader) {
  std::mt19937 rng(4321);
  std::vector<size_t> sizes = {1, 2, 3, 15, 16, 17, 245, 246, 4095, 65535, 65536};
  for (int i = 0; i < 40; ++i) sizes.push_back(1 + rng() % 65536);
  int chained = 0;
  for (size_t round = 0; round < sizes.size() * 7; ++round) {
    const size_t n = sizes[round / 7];
    const int kind = int(round % 7);
    const Bytes in = generate(rng, n, kind);
    for (int thorough = 0; thorough < 2; ++thorough) {
      SCOPED_TRACE("n " + std::to_string(n) + " kind " + std::to_string(kind) + " thorough " +
                   std::to_string(thorough));
      const Packed p = pack(in, thorough);
      EXPECT_LE(p.stored.size(), n);
      chained += p.passes() > 1;
      Bytes back;
      std::string error;
      ASSERT_TRUE(ts5read_DecodeBlock(p.stored.data(), p.stored.size(), p.chain, uint32_t(n), &back, &error)) << error;
      ASSERT_EQ(back, in);
    }
  }
  EXPECT_GT(chained, 20) << "inputs should exercise chains of several codecs";
}

}  // namespace
