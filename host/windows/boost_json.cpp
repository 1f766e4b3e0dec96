// The whole of Boost.JSON, compiled once for this build.
#include <boost/json/src.hpp>
