// CAM16 viewing conditions: the environment a colour is seen in, precomputed once.
#pragma once

#include <array>

namespace tarvik::color {

class ViewingConditions {
public:
    // Standard conditions: D65, adapting luminance of an L* 50 grey at 200 lux, L* 50
    // background, average surround, illuminant not discounted. HCT is defined in these.
    static const ViewingConditions &standard();

    // whitePoint in XYZ (Y = 100); adaptingLuminance in cd/m²; backgroundLstar in L*
    // (values below 0.1 count as 0.1); surround 0 (dark) .. 2 (average).
    static ViewingConditions make(const std::array<double, 3> &whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);

    double n() const { return m_n; }
    double aw() const { return m_aw; }
    double nbb() const { return m_nbb; }
    double ncb() const { return m_ncb; }
    double c() const { return m_c; }
    double nc() const { return m_nc; }
    const std::array<double, 3> &rgbD() const { return m_rgbD; }
    double fl() const { return m_fl; }
    double fLRoot() const { return m_fLRoot; }
    double z() const { return m_z; }

private:
    ViewingConditions() = default;

    double m_n = 0;
    double m_aw = 0;
    double m_nbb = 0;
    double m_ncb = 0;
    double m_c = 0;
    double m_nc = 0;
    std::array<double, 3> m_rgbD{};
    double m_fl = 0;
    double m_fLRoot = 0;
    double m_z = 0;
};

}  // namespace tarvik::color
