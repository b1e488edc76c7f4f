#pragma once
// The kinds of renderer a display device can belong to. The numbers are those stored in the
// settings ("Graphics\Default" "RendererType") and in the device records, so they never change.

#include <cstdint>

enum class ERendererType : int32_t {
    None = 0,
    OpenGL = 1,
    Glide = 2,
    Direct3D = 3,
};

// The type for a number read from the settings; None for any number that names no renderer.
constexpr ERendererType RendererTypeFromNumber(int32_t number)
{
    return number >= 1 && number <= 3 ? static_cast<ERendererType>(number) : ERendererType::None;
}
