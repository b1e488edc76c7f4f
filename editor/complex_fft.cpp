// The spectral generator's transform: for each dimension in turn, every line along it is
// reordered by bit reversal and then combined in log2(N) rounds of butterflies (Danielson-
// Lanczos), the twiddle factors of a round advanced by a trigonometric recurrence. The starting
// angles 2 pi / 2^k come from halving the angle with square roots, never from the C library.

#include "editor/complex_fft.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
constexpr int kMaxLevels = 31;

// sin and cos of 2 pi / 2^k for k = 1..kMaxLevels, by the half-angle formulas.
struct SRootAngles {
    double sine[kMaxLevels + 1] = {};
    double cosine[kMaxLevels + 1] = {};
    SRootAngles()
    {
        sine[1] = 0.0; // pi
        cosine[1] = -1.0;
        sine[2] = 1.0; // pi / 2
        cosine[2] = 0.0;
        for (int k = 3; k <= kMaxLevels; ++k) {
            cosine[k] = std::sqrt((1.0 + cosine[k - 1]) * 0.5);
            sine[k] = sine[k - 1] / (2.0 * cosine[k]);
        }
    }
};

const SRootAngles& RootAngles()
{
    static const SRootAngles angles;
    return angles;
}

int Log2Of(int n)
{
    if (n <= 0 || (n & (n - 1)) != 0)
        return -1;
    int k = 0;
    while ((1 << k) < n)
        ++k;
    return k;
}

// One transform of n complex elements, `stride` complex elements apart.
void TransformLine(float* data, int n, size_t stride, double sign)
{
    auto re = [&](int i) -> float& { return data[2 * stride * static_cast<size_t>(i)]; };
    auto im = [&](int i) -> float& { return data[2 * stride * static_cast<size_t>(i) + 1]; };
    for (int i = 0, j = 0; i < n; ++i) {
        if (i < j) {
            std::swap(re(i), re(j));
            std::swap(im(i), im(j));
        }
        int bit = n >> 1;
        while (bit > 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    const SRootAngles& roots = RootAngles();
    for (int level = 1, half = 1; half < n; ++level, half <<= 1) {
        // The round combines pairs half apart with the twiddles exp(sign i 2 pi m / (2 half)).
        // Recurrence: w <- w + w (wpr + i wpi), wpr = cos(theta) - 1 = -2 sin^2(theta / 2).
        const double halfSine = roots.sine[level + 1];
        const double wpr = -2.0 * halfSine * halfSine;
        const double wpi = sign * roots.sine[level];
        double wr = 1.0, wi = 0.0;
        for (int m = 0; m < half; ++m) {
            for (int i = m; i < n; i += 2 * half) {
                const int j = i + half;
                const double tr = wr * re(j) - wi * im(j);
                const double ti = wr * im(j) + wi * re(j);
                const double ar = re(i), ai = im(i);
                re(j) = static_cast<float>(ar - tr);
                im(j) = static_cast<float>(ai - ti);
                re(i) = static_cast<float>(ar + tr);
                im(i) = static_cast<float>(ai + ti);
            }
            const double t = wr;
            wr += wr * wpr - wi * wpi;
            wi += wi * wpr + t * wpi;
        }
    }
}

// Taylor series of sin and cos for |x| <= pi / 4.
void SinCosSmall(double x, double* s, double* c)
{
    const double x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k <= 12; ++k) {
        term *= -x2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    *s = sum;
    term = 1.0;
    sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term *= -x2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum += term;
    }
    *c = sum;
}

// ln x for x > 0: x = m 2^k with m in [0.5, 1), ln m = 2 atanh((m - 1) / (m + 1)).
double PortableLog(double x)
{
    int k = 0;
    const double m = std::frexp(x, &k);
    const double z = (m - 1.0) / (m + 1.0), z2 = z * z;
    double term = z, sum = 0.0;
    for (int n = 1; n <= 59; n += 2) {
        sum += term / static_cast<double>(n);
        term *= z2;
    }
    return 2.0 * sum + static_cast<double>(k) * kLn2;
}

// e^y: y = k ln 2 + r with |r| <= ln 2 / 2, Taylor series of e^r.
double PortableExp(double y)
{
    if (y < -700.0)
        return 0.0;
    if (y > 700.0)
        return HUGE_VAL;
    const double k = std::nearbyint(y / kLn2);
    const double r = y - k * kLn2;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 22; ++n) {
        term *= r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

} // namespace

int ComplexFFT(float* data, const int* lengths, int dimensions, bool inverse)
{
    if (data == nullptr || lengths == nullptr || dimensions <= 0)
        return 0;
    size_t total = 1;
    for (int d = 0; d < dimensions; ++d) {
        if (Log2Of(lengths[d]) < 0 || Log2Of(lengths[d]) >= kMaxLevels)
            return 0;
        total *= static_cast<size_t>(lengths[d]);
    }
    const double sign = inverse ? -1.0 : 1.0;
    // Dimension d has the stride of the product of the later lengths.
    size_t stride = total;
    for (int d = 0; d < dimensions; ++d) {
        const int n = lengths[d];
        stride /= static_cast<size_t>(n);
        const size_t block = stride * static_cast<size_t>(n);
        for (size_t start = 0; start < total; start += block)
            for (size_t offset = 0; offset < stride; ++offset)
                TransformLine(data + 2 * (start + offset), n, stride, sign);
    }
    return 1;
}

void PortableSinCos(double x, double* sine, double* cosine)
{
    // Reduce to [-pi, pi], then to an octant around a multiple of pi / 2.
    const double turns = std::nearbyint(x / (2.0 * kPi));
    double r = x - turns * (2.0 * kPi);
    const double q = std::nearbyint(r / (kPi / 2.0));
    r -= q * (kPi / 2.0);
    double s = 0, c = 0;
    SinCosSmall(r, &s, &c);
    switch ((static_cast<int>(q) % 4 + 4) % 4) {
    case 0:
        *sine = s;
        *cosine = c;
        break;
    case 1:
        *sine = c;
        *cosine = -s;
        break;
    case 2:
        *sine = -s;
        *cosine = -c;
        break;
    default:
        *sine = -c;
        *cosine = s;
        break;
    }
}

double PortablePow(double x, double e) { return PortableExp(e * PortableLog(x)); }
