// CAM16 viewing conditions: the environment a colour is seen in, precomputed once.
#pragma once

#include <array>

namespace tarvik::color {

class ViewingConditions
{
public:
    // Standard conditions: D65, adapting luminance of an L* 50 grey at 200 lux, L* 50
    // background, average surround, illuminant not discounted. HCT is defined in these.
    static const ViewingConditions &standard();

    // whitePoint in XYZ (Y = 100); adaptingLuminance in cd/m²; backgroundLstar in L*
    // (values below 0.1 count as 0.1); surround 0 (dark) .. 2 (average).
    static ViewingConditions make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround,
                                  bool discountingIlluminant);

    double n() const { return _n; }
    double aw() const { return _aw; }
    double nbb() const { return _nbb; }
    double ncb() const { return _ncb; }
    double c() const { return _c; }
    double nc() const { return _nc; }
    const std::array<double, 3> &rgbD() const { return _rgbD; }
    double fl() const { return _fl; }
    double fLRoot() const { return _fLRoot; }
    double z() const { return _z; }

private:
    ViewingConditions() = default;

    double _n = 0;
    double _aw = 0;
    double _nbb = 0;
    double _ncb = 0;
    double _c = 0;
    double _nc = 0;
    std::array<double, 3> _rgbD{};
    double _fl = 0;
    double _fLRoot = 0;
    double _z = 0;
};

} // namespace tarvik::color
