/*
 * Turns the scene tool's arguments into a SceneArguments. parse walks the list once, left to
 * right, and sends numbers and points through parseInt and parseVector, which write their output
 * only when the text is good. The first bad option or value ends the walk with a message, and
 * fields set before it keep their new values. A repeated option overwrites the earlier one.
 */
#include "SceneArguments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The %c after the third number catches trailing text: "1,2,3x" converts four items and is
// refused. Each part becomes 16.16 fixed point, so 1.5 is stored as 98304.
bool parseVector(const std::string& text, Vector* v) {
  double x, y, z;
  char tail;
  if (sscanf(text.c_str(), "%lf,%lf,%lf%c", &x, &y, &z, &tail) != 3) return false;
  for (double d : {x, y, z}) {
    // The bound keeps the scaled value inside an int (32767 * 65536 is 2147418112), and the
    // negated comparison also refuses NaN.
    if (!(std::fabs(d) < 32767.0)) return false;
  }
  v->set(int(std::lround(x * 65536.0)), int(std::lround(y * 65536.0)), int(std::lround(z * 65536.0)));
  return true;
}

bool parseInt(const std::string& text, int low, int high, int* out) {
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < low || v > high) return false;
  *out = int(v);
  return true;
}

}  // namespace

const char* SceneArguments::usage() {
  return "Usage: skimmer_scene [options]\n"
         "  --xres N, --yres N          screen size (default 176x208)\n"
         "  --eye X,Y,Z --target X,Y,Z  camera position and the point it looks at, in world units\n"
         "                              (default: the chase camera behind the first car)\n"
         "  --meshes N                  number of cars, 0 to 8 (default 3)\n"
         "  --mesh-fill MODE            textured (affine), flat or perspective\n"
         "  --no-far, --no-track        leave out the ground and sky layer or the track layer\n"
         "  --checksum                  print the frame's checksum\n"
         "  --out FILE                  PNG file to write (default scene.png)\n";
}

bool SceneArguments::parse(const std::vector<std::string>& args, std::string* error) {
  bool haveEye = false, haveTarget = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    const std::string value = hasValue ? args[i + 1] : std::string();
    bool ok = true;
    bool takesValue = true;
    if (arg == "-h" || arg == "--help") {
      help = true;
      takesValue = false;
    } else if (arg == "--no-far") {
      options.farLayer = false;
      takesValue = false;
    } else if (arg == "--no-track") {
      options.trackLayer = false;
      takesValue = false;
    } else if (arg == "--checksum") {
      printChecksum = true;
      takesValue = false;
    } else if (!hasValue) {
      // Options without a value are matched above, so a last argument that gets here lacks its
      // value or is unknown.
      ok = false;
    } else if (arg == "--xres") {
      ok = parseInt(value, 1, 8192, &options.width);
    } else if (arg == "--yres") {
      ok = parseInt(value, 1, 8192, &options.height);
    } else if (arg == "--meshes") {
      ok = parseInt(value, 0, DemoScene::MaxMeshes, &options.meshCount);
    } else if (arg == "--eye") {
      ok = haveEye = parseVector(value, &eye);
    } else if (arg == "--target") {
      ok = haveTarget = parseVector(value, &target);
    } else if (arg == "--mesh-fill") {
      ok = value == "flat" || value == "perspective" || value == "textured";
      options.meshFill = value == "flat"          ? DemoScene::MeshFlat
                         : value == "perspective" ? DemoScene::MeshPerspective
                                                  : DemoScene::MeshTextured;
    } else if (arg == "--out") {
      out = value;
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "bad option or value: " + arg + (hasValue && takesValue ? " " + value : "");
      return false;
    }
    // Steps over the value just used, so that it is not read as an option itself.
    if (takesValue) i++;
  }
  // Compared after the whole list is read, so the two options may come in either order.
  if (haveEye != haveTarget) {
    *error = "--eye and --target go together";
    return false;
  }
  haveCamera = haveEye;
  return true;
}
