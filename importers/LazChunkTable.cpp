/*
 * Decodes a LAZ chunk table one entry at a time. A range decoder pulls bytes from the device,
 * adaptive bit and symbol models supply its probabilities, and a difference decoder turns a coded
 * bit length and a folded value into a 32-bit delta. LazChunkTableDecoder::Next adds each delta to
 * the previous entry kept in State, so entries must be read in order from the first. The decoder
 * reads four bytes as soon as it is built, so the device must already sit at the first coded byte.
 */
#include "importers/LazChunkTable.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <vector>

namespace korvane {
namespace {

// The range decoder LASzip codes its chunk table with: 32-bit interval,
// renormalised a byte at a time once the interval drops below 2^24, with
// adaptive models that recompute their probabilities every few symbols.
constexpr std::uint32_t kMinLength = 0x01000000u;
constexpr std::uint32_t kBitShift = 13;
// Bit models halve their counts once the running total passes 2^13, and their zero probability is
// a 13-bit fraction.
constexpr std::uint32_t kBitMaxCount = 1u << kBitShift;
constexpr std::uint32_t kSymbolShift = 15;
// Symbol models work the same way with 15-bit totals and distributions.
constexpr std::uint32_t kSymbolMaxCount = 1u << kSymbolShift;

// Adaptive probability of a zero bit. It starts at one half (4096) and is recomputed only every
// m_Cycle bits, with the cycle growing by 5/4 from 4 up to 64.
class BitModel
{
public:
    std::uint32_t ZeroProbability() const { return m_ZeroProbability; }

    void Count(bool one)
    {
        if (!one)
            ++m_ZeroCount;
        if (--m_UntilUpdate == 0)
            Update();
    }

private:
    void Update()
    {
        // If zero and total counts end up equal after halving, the total is raised by one so a one
        // bit always keeps a share of the interval.
        if ((m_Count += m_Cycle) > kBitMaxCount) {
            m_Count = (m_Count + 1) >> 1;
            m_ZeroCount = (m_ZeroCount + 1) >> 1;
            if (m_ZeroCount == m_Count)
                ++m_Count;
        }
        // For example, 3 zeros of 6 gives (3 * (2^31 / 6)) >> 18 = 4095, just under one half.
        m_ZeroProbability = (m_ZeroCount * (0x80000000u / m_Count)) >> (31 - kBitShift);
        m_Cycle = std::min<std::uint32_t>((5 * m_Cycle) >> 2, 64);
        m_UntilUpdate = m_Cycle;
    }

    std::uint32_t m_ZeroCount = 1;
    std::uint32_t m_Count = 2;
    std::uint32_t m_ZeroProbability = 1u << (kBitShift - 1);
    std::uint32_t m_Cycle = 4;
    std::uint32_t m_UntilUpdate = 4;
};

// Adaptive cumulative distribution in which every count starts at 1. Distribution(k) is the 15-bit
// scaled sum of the counts below k, so Distribution(0) is always 0.
class SymbolModel
{
public:
    explicit SymbolModel(std::uint32_t symbols) : m_Counts(symbols, 1), m_Distribution(symbols)
    {
        // The first Update runs with the cycle equal to the symbol count, so m_Total matches the
        // initial counts and the distribution is uniform. The next update then comes after
        // (symbols + 6) / 2 symbols, which is 19 for 33 symbols.
        m_Cycle = symbols;
        Update();
        m_Cycle = m_UntilUpdate = (symbols + 6) >> 1;
    }

    std::uint32_t Symbols() const { return std::uint32_t(m_Counts.size()); }
    std::uint32_t Distribution(std::uint32_t symbol) const { return m_Distribution[symbol]; }

    void Count(std::uint32_t symbol)
    {
        ++m_Counts[symbol];
        if (--m_UntilUpdate == 0)
            Update();
    }

private:
    void Update()
    {
        // Halving with (count + 1) >> 1 keeps every count at 1 or more, so no symbol loses its
        // share.
        if ((m_Total += m_Cycle) > kSymbolMaxCount) {
            m_Total = 0;
            for (std::uint32_t& count : m_Counts)
                m_Total += (count = (count + 1) >> 1);
        }
        const std::uint32_t scale = 0x80000000u / m_Total;
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < m_Counts.size(); ++k) {
            m_Distribution[k] = (scale * sum) >> (31 - kSymbolShift);
            sum += m_Counts[k];
        }
        // The update cycle grows by 5/4, capped at 8 * (symbols + 6), which is 312 for 33 symbols.
        m_Cycle = std::min((5 * m_Cycle) >> 2, (Symbols() + 6) << 3);
        m_UntilUpdate = m_Cycle;
    }

    std::vector<std::uint32_t> m_Counts;
    std::vector<std::uint32_t> m_Distribution;
    std::uint32_t m_Total = 0;
    std::uint32_t m_Cycle = 0;
    std::uint32_t m_UntilUpdate = 0;
};

// m_Value is the code's offset within the current interval of width m_Length. Each decode narrows
// the interval, and Renormalise shifts in bytes while the width is below 2^24.
class RangeDecoder
{
public:
    explicit RangeDecoder(QIODevice& device) : m_Device(device)
    {
        for (int i = 0; i < 4; ++i)
            m_Value = (m_Value << 8) | NextByte();
    }

    // Set once a byte read fails. From then on, zeros are shifted in, so callers must check this
    // after decoding.
    bool Ended() const { return m_Ended; }

    bool DecodeBit(BitModel& model)
    {
        // split is the zero's share of the interval; a value below it decodes as 0.
        const std::uint32_t split = model.ZeroProbability() * (m_Length >> kBitShift);
        const bool one = m_Value >= split;
        if (one) {
            m_Value -= split;
            m_Length -= split;
        } else {
            m_Length = split;
        }
        Renormalise();
        model.Count(one);
        return one;
    }

    // The symbol whose share of the interval holds the value, found by
    // bisection over the model's cumulative distribution.
    std::uint32_t DecodeSymbol(SymbolModel& model)
    {
        std::uint32_t upper = m_Length;
        std::uint32_t lower = 0;
        m_Length >>= kSymbolShift;
        std::uint32_t symbol = 0;
        std::uint32_t end = model.Symbols();
        // Bisection keeps Distribution(symbol) * length <= value < upper, and it stops when end is
        // symbol + 1.
        for (std::uint32_t k = end >> 1; k != symbol; k = (symbol + end) >> 1) {
            const std::uint32_t bound = m_Length * model.Distribution(k);
            if (bound > m_Value) {
                end = k;
                upper = bound;
            } else {
                symbol = k;
                lower = bound;
            }
        }
        m_Value -= lower;
        m_Length = upper - lower;
        Renormalise();
        model.Count(symbol);
        return symbol;
    }

    // Bits stored without a model, at most 16 in one step.
    std::uint32_t ReadBits(std::uint32_t bits)
    {
        // Up to 19 bits are read in one step; longer reads take the low 16 bits first.
        if (bits > 19) {
            const std::uint32_t low = ReadBits(16);
            return (ReadBits(bits - 16) << 16) | low;
        }
        // The width shrinks by 2^bits, and value / width is the raw number read.
        m_Length >>= bits;
        const std::uint32_t value = m_Value / m_Length;
        m_Value -= m_Length * value;
        Renormalise();
        return value;
    }

private:
    std::uint32_t NextByte()
    {
        char byte = 0;
        if (!m_Device.getChar(&byte)) {
            m_Ended = true;
            return 0;
        }
        return static_cast<unsigned char>(byte);
    }

    void Renormalise()
    {
        while (m_Length < kMinLength) {
            m_Value = (m_Value << 8) | NextByte();
            m_Length <<= 8;
        }
    }

    QIODevice& m_Device;
    std::uint32_t m_Value = 0;
    std::uint32_t m_Length = 0xFFFFFFFFu;
    bool m_Ended = false;
};

// LASzip's integer coder for 32-bit values: a model per context picks k, the
// bit length of the difference from the prediction, and the difference is
// then coded within [-(2^k - 1), 2^k]: its top 8 bits by a model per k, any
// lower bits raw.
class DifferenceDecoder
{
public:
    // There are two length contexts of 33 symbols (k = 0 to 32). m_Values[k - 1] is the value
    // model for k, with 2^min(k, 8) symbols.
    DifferenceDecoder() : m_Lengths{SymbolModel(33), SymbolModel(33)}
    {
        m_Values.reserve(32);
        for (std::uint32_t k = 1; k <= 32; ++k)
            m_Values.emplace_back(1u << std::min<std::uint32_t>(k, kModelledBits));
    }

    std::uint32_t Decode(RangeDecoder& decoder, std::uint32_t predicted, int context)
    {
        return predicted + Difference(decoder, context);
    }

private:
    static constexpr std::uint32_t kModelledBits = 8;

    std::uint32_t Difference(RangeDecoder& decoder, int context)
    {
        const std::uint32_t k = decoder.DecodeSymbol(m_Lengths[context]);
        // k = 0 means a difference of 0 or 1, chosen by the bit model alone.
        if (k == 0)
            return decoder.DecodeBit(m_ZeroOrOne) ? 1 : 0;
        std::uint64_t folded = decoder.DecodeSymbol(m_Values[k - 1]);
        if (k > kModelledBits) {
            const std::uint32_t rawBits = k - kModelledBits;
            // Bits of k beyond the modelled 8 follow raw, below the modelled top bits.
            folded = (folded << rawBits) | decoder.ReadBits(rawBits);
        }
        // The upper half of [0, 2^k) holds 2^(k-1)+1 .. 2^k, the lower half
        // the negative differences; the sum wraps like LASzip's.
        const std::uint64_t half = std::uint64_t(1) << (k - 1);
        // For example, with k = 2, half is 2: folded 0 and 1 give -3 and -2, and folded 2 and 3
        // give 3 and 4. With k = 1, folded 0 gives -1 and folded 1 gives 2.
        return std::uint32_t(folded >= half ? folded + 1 : folded - (2 * half - 1));
    }

    std::array<SymbolModel, 2> m_Lengths;
    std::vector<SymbolModel> m_Values;
    BitModel m_ZeroOrOne;
};

} // namespace

struct LazChunkTableDecoder::State {
    State(QIODevice& device, bool withPoints) : withPoints(withPoints), decoder(device) {}
    bool withPoints;
    RangeDecoder decoder;
    DifferenceDecoder differences;
    LazChunkEntry last;
};

LazChunkTableDecoder::LazChunkTableDecoder(QIODevice& device, bool withPoints)
    : m_State(std::make_unique<State>(device, withPoints))
{
}

LazChunkTableDecoder::~LazChunkTableDecoder() = default;

// Point counts use context 0 and byte sizes context 1, each predicted by the previous entry's
// value, with 0 before the first entry. The entry is written even when false is returned.
bool LazChunkTableDecoder::Next(LazChunkEntry* entry)
{
    State& s = *m_State;
    if (s.withPoints)
        s.last.points = s.differences.Decode(s.decoder, s.last.points, 0);
    s.last.bytes = s.differences.Decode(s.decoder, s.last.bytes, 1);
    *entry = s.last;
    return !s.decoder.Ended();
}

} // namespace korvane
