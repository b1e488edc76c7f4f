#pragma once
// The renderer behind a display device. The numbers are those the settings store
// ("Graphics\Default" "RendererType") and the device records carry; a settings file may hold any
// other number, which names no renderer.

#include <cstdint>

enum class ERendererType : int {
    None = -1,
    OpenGL = 1,
    Glide = 2,
    Direct3D = 3,
};

// The type for a number read from the settings; None for a number that names no renderer.
constexpr ERendererType RendererTypeFromNumber(int32_t number)
{
    return number >= 1 && number <= 3 ? static_cast<ERendererType>(number) : ERendererType::None;
}
