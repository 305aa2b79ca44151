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
constexpr std::uint32_t kBitMaxCount = 1u << kBitShift;
constexpr std::uint32_t kSymbolShift = 15;
constexpr std::uint32_t kSymbolMaxCount = 1u << kSymbolShift;

class BitModel
{
public:
    std::uint32_t ZeroProbability() const { return m_zeroProbability; }

    void Count(bool one)
    {
        if (!one)
            ++m_zeroCount;
        if (--m_untilUpdate == 0)
            Update();
    }

private:
    void Update()
    {
        if ((m_count += m_cycle) > kBitMaxCount) {
            m_count = (m_count + 1) >> 1;
            m_zeroCount = (m_zeroCount + 1) >> 1;
            if (m_zeroCount == m_count)
                ++m_count;
        }
        m_zeroProbability = (m_zeroCount * (0x80000000u / m_count)) >> (31 - kBitShift);
        m_cycle = std::min<std::uint32_t>((5 * m_cycle) >> 2, 64);
        m_untilUpdate = m_cycle;
    }

    std::uint32_t m_zeroCount = 1;
    std::uint32_t m_count = 2;
    std::uint32_t m_zeroProbability = 1u << (kBitShift - 1);
    std::uint32_t m_cycle = 4;
    std::uint32_t m_untilUpdate = 4;
};

class SymbolModel
{
public:
    explicit SymbolModel(std::uint32_t symbols) : m_counts(symbols, 1), m_distribution(symbols)
    {
        m_cycle = symbols;
        Update();
        m_cycle = m_untilUpdate = (symbols + 6) >> 1;
    }

    std::uint32_t Symbols() const { return std::uint32_t(m_counts.size()); }
    std::uint32_t Distribution(std::uint32_t symbol) const { return m_distribution[symbol]; }

    void Count(std::uint32_t symbol)
    {
        ++m_counts[symbol];
        if (--m_untilUpdate == 0)
            Update();
    }

private:
    void Update()
    {
        if ((m_total += m_cycle) > kSymbolMaxCount) {
            m_total = 0;
            for (std::uint32_t& count : m_counts)
                m_total += (count = (count + 1) >> 1);
        }
        const std::uint32_t scale = 0x80000000u / m_total;
        std::uint32_t sum = 0;
        for (std::size_t k = 0; k < m_counts.size(); ++k) {
            m_distribution[k] = (scale * sum) >> (31 - kSymbolShift);
            sum += m_counts[k];
        }
        m_cycle = std::min((5 * m_cycle) >> 2, (Symbols() + 6) << 3);
        m_untilUpdate = m_cycle;
    }

    std::vector<std::uint32_t> m_counts;
    std::vector<std::uint32_t> m_distribution;
    std::uint32_t m_total = 0;
    std::uint32_t m_cycle = 0;
    std::uint32_t m_untilUpdate = 0;
};

class RangeDecoder
{
public:
    explicit RangeDecoder(QIODevice& device) : m_device(device)
    {
        for (int i = 0; i < 4; ++i)
            m_value = (m_value << 8) | NextByte();
    }

    bool Ended() const { return m_ended; }

    bool DecodeBit(BitModel& model)
    {
        const std::uint32_t split = model.ZeroProbability() * (m_length >> kBitShift);
        const bool one = m_value >= split;
        if (one) {
            m_value -= split;
            m_length -= split;
        } else {
            m_length = split;
        }
        Renormalise();
        model.Count(one);
        return one;
    }

    // The symbol whose share of the interval holds the value, found by
    // bisection over the model's cumulative distribution.
    std::uint32_t DecodeSymbol(SymbolModel& model)
    {
        std::uint32_t upper = m_length;
        std::uint32_t lower = 0;
        m_length >>= kSymbolShift;
        std::uint32_t symbol = 0;
        std::uint32_t end = model.Symbols();
        for (std::uint32_t k = end >> 1; k != symbol; k = (symbol + end) >> 1) {
            const std::uint32_t bound = m_length * model.Distribution(k);
            if (bound > m_value) {
                end = k;
                upper = bound;
            } else {
                symbol = k;
                lower = bound;
            }
        }
        m_value -= lower;
        m_length = upper - lower;
        Renormalise();
        model.Count(symbol);
        return symbol;
    }

    // Bits stored without a model, at most 16 in one step.
    std::uint32_t ReadBits(std::uint32_t bits)
    {
        if (bits > 19) {
            const std::uint32_t low = ReadBits(16);
            return (ReadBits(bits - 16) << 16) | low;
        }
        m_length >>= bits;
        const std::uint32_t value = m_value / m_length;
        m_value -= m_length * value;
        Renormalise();
        return value;
    }

private:
    std::uint32_t NextByte()
    {
        char byte = 0;
        if (!m_device.getChar(&byte)) {
            m_ended = true;
            return 0;
        }
        return static_cast<unsigned char>(byte);
    }

    void Renormalise()
    {
        while (m_length < kMinLength) {
            m_value = (m_value << 8) | NextByte();
            m_length <<= 8;
        }
    }

    QIODevice& m_device;
    std::uint32_t m_value = 0;
    std::uint32_t m_length = 0xFFFFFFFFu;
    bool m_ended = false;
};

// LASzip's integer coder for 32-bit values: a model per context picks k, the
// bit length of the difference from the prediction, and the difference is
// then coded within [-(2^k - 1), 2^k]: its top 8 bits by a model per k, any
// lower bits raw.
class DifferenceDecoder
{
public:
    DifferenceDecoder() : m_lengths{SymbolModel(33), SymbolModel(33)}
    {
        m_values.reserve(32);
        for (std::uint32_t k = 1; k <= 32; ++k)
            m_values.emplace_back(1u << std::min<std::uint32_t>(k, kModelledBits));
    }

    std::uint32_t Decode(RangeDecoder& decoder, std::uint32_t predicted, int context)
    {
        return predicted + Difference(decoder, context);
    }

private:
    static constexpr std::uint32_t kModelledBits = 8;

    std::uint32_t Difference(RangeDecoder& decoder, int context)
    {
        const std::uint32_t k = decoder.DecodeSymbol(m_lengths[context]);
        if (k == 0)
            return decoder.DecodeBit(m_zeroOrOne) ? 1 : 0;
        std::uint64_t folded = decoder.DecodeSymbol(m_values[k - 1]);
        if (k > kModelledBits) {
            const std::uint32_t rawBits = k - kModelledBits;
            folded = (folded << rawBits) | decoder.ReadBits(rawBits);
        }
        // The upper half of [0, 2^k) holds 2^(k-1)+1 .. 2^k, the lower half
        // the negative differences; the sum wraps like LASzip's.
        const std::uint64_t half = std::uint64_t(1) << (k - 1);
        return std::uint32_t(folded >= half ? folded + 1 : folded - (2 * half - 1));
    }

    std::array<SymbolModel, 2> m_lengths;
    std::vector<SymbolModel> m_values;
    BitModel m_zeroOrOne;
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
    : m_state(std::make_unique<State>(device, withPoints))
{
}

LazChunkTableDecoder::~LazChunkTableDecoder() = default;

bool LazChunkTableDecoder::Next(LazChunkEntry* entry)
{
    State& s = *m_state;
    if (s.withPoints)
        s.last.points = s.differences.Decode(s.decoder, s.last.points, 0);
    s.last.bytes = s.differences.Decode(s.decoder, s.last.bytes, 1);
    *entry = s.last;
    return !s.decoder.Ended();
}

} // namespace korvane
