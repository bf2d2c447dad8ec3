// Checks the screenshots of a window tour by properties, not against golden images. The tour
// states them in comment lines next to its `screenshot` commands:
//
//   #check FILE colour X0 Y0 X1 Y1 #RRGGBB MIN [MAX [TOL]]
//       between MIN and MAX (fractions, MAX default 1) of the region's pixels are within TOL
//       (default 24) of the colour on every channel: a panel (MIN high), text (a few percent)
//   #check FILE size W H
//       the image is W x H pixels (the window's drawable size when it was taken)
//   #check FILE ground X0 Y0 X1 Y1 MIN
//       at least MIN of the region looks like the level's ground: green or brown, not sky-blue
//   #check FILE varied X0 Y0 X1 Y1 N
//       at least N distinct colours (in steps of 16): a drawn picture, not a blank frame
//
// Regions are in pixels of the 1280x720 reference layout, scaled to the image's size. Run in the
// folder the tour wrote its screenshots to:  shot_check TOUR.txt   (--probe FILE X Y prints one
// pixel, for writing checks).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * w + x) * 3];
    }
};

std::unique_ptr<Image> load(const std::string& file) {
    int w, h, n;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
    if (!data) return nullptr;
    auto img = std::make_unique<Image>();
    img->w = w, img->h = h;
    img->rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
    stbi_image_free(data);
    return img;
}

bool parse_colour(const std::string& s, int out[3]) {
    if (s.size() != 7 || s[0] != '#') return false;
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        std::string part = s.substr(1 + i * 2, 2);
        out[i] = static_cast<int>(std::strtol(part.c_str(), &end, 16));
        if (*end) return false;
    }
    return true;
}

struct Region {
    int x0, y0, x1, y1;
};

Region scale(const Image& img, double x0, double y0, double x1, double y1) {
    double sx = img.w / 1280.0, sy = img.h / 720.0;
    Region r{static_cast<int>(x0 * sx), static_cast<int>(y0 * sy), static_cast<int>(x1 * sx),
             static_cast<int>(y1 * sy)};
    r.x0 = std::clamp(r.x0, 0, img.w), r.x1 = std::clamp(r.x1, r.x0, img.w);
    r.y0 = std::clamp(r.y0, 0, img.h), r.y1 = std::clamp(r.y1, r.y0, img.h);
    return r;
}

template <class F>
double fraction(const Image& img, Region r, F&& pred) {
    long hits = 0, total = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++total)
            if (pred(img.at(x, y))) ++hits;
    return total ? static_cast<double>(hits) / total : 0;
}

// Grass and road, mud and rock as the lit terrain shows them: red or green clearly above blue.
// Sky, fog and the blue UI panels have blue on top.
bool looks_like_ground(const unsigned char* p) {
    int r = p[0], g = p[1], b = p[2];
    return std::max(r, g) > b + 12 && std::max(r, g) > 30;
}

// One #check line; returns an empty string when it holds, else what was found.
std::string check(const std::string& line, std::map<std::string, std::unique_ptr<Image>>& cache) {
    std::istringstream in(line);
    std::string tag, file, what;
    in >> tag >> file >> what;
    if (!in) return "malformed check";
    auto& img = cache[file];
    if (!img) img = load(file);
    if (!img) return "cannot read " + file;
    char buf[200];
    if (what == "size") {
        int w = 0, h = 0;
        if (!(in >> w >> h)) return "malformed size check";
        if (img->w == w && img->h == h) return {};
        std::snprintf(buf, sizeof buf, "%dx%d, expected %dx%d", img->w, img->h, w, h);
        return buf;
    }
    double x0, y0, x1, y1;
    in >> x0 >> y0 >> x1 >> y1;
    if (!in) return "malformed check";
    Region r = scale(*img, x0, y0, x1, y1);
    if (what == "colour") {
        std::string hex;
        double lo = 0, hi = 1, tol = 24;
        in >> hex >> lo;
        int c[3];
        if (!in || !parse_colour(hex, c)) return "malformed colour check";
        if (!(in >> hi)) hi = 1;
        if (!(in >> tol)) tol = 24;
        double f = fraction(*img, r, [&](const unsigned char* p) {
            return std::abs(p[0] - c[0]) <= tol && std::abs(p[1] - c[1]) <= tol &&
                   std::abs(p[2] - c[2]) <= tol;
        });
        if (f >= lo && f <= hi) return {};
        std::snprintf(buf, sizeof buf, "%.3f of the region is %s, expected %.3f..%.3f", f,
                      hex.c_str(), lo, hi);
        return buf;
    }
    if (what == "ground") {
        double lo = 0;
        in >> lo;
        if (!in) return "malformed ground check";
        double f = fraction(*img, r, looks_like_ground);
        if (f >= lo) return {};
        std::snprintf(buf, sizeof buf, "%.3f of the region looks like ground, expected %.3f+", f,
                      lo);
        return buf;
    }
    if (what == "varied") {
        int n = 0;
        in >> n;
        if (!in) return "malformed varied check";
        std::set<int> seen;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const unsigned char* p = img->at(x, y);
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        if (static_cast<int>(seen.size()) >= n) return {};
        std::snprintf(buf, sizeof buf, "%zu distinct colours, expected %d+", seen.size(), n);
        return buf;
    }
    return "unknown check '" + what + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--probe") {
        auto img = load(argv[2]);
        if (!img) return 2;
        Region r = scale(*img, std::atof(argv[3]), std::atof(argv[4]), 0, 0);
        const unsigned char* p = img->at(std::min(r.x0, img->w - 1), std::min(r.y0, img->h - 1));
        std::printf("#%02x%02x%02x\n", p[0], p[1], p[2]);
        return 0;
    }
    if (argc != 2) {
        std::cerr << "usage: shot_check TOUR.txt | --probe FILE X Y\n";
        return 2;
    }
    std::ifstream tour(argv[1]);
    if (!tour) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 2;
    }
    std::map<std::string, std::unique_ptr<Image>> cache;
    std::string line;
    int number = 0, checks = 0, failed = 0;
    while (std::getline(tour, line)) {
        ++number;
        if (line.rfind("#check ", 0) != 0) continue;
        ++checks;
        std::string why = check(line, cache);
        if (why.empty()) continue;
        ++failed;
        std::cerr << argv[1] << ":" << number << ": " << line << ": " << why << "\n";
    }
    if (checks == 0) {
        std::cerr << argv[1] << ": no #check lines\n";
        return 2;
    }
    std::cout << checks - failed << " of " << checks << " checks hold\n";
    return failed ? 1 : 0;
}
