# What the Linux build and the Windows host share: the C++ language level and the identity the
# version blocks carry. Included by both top-level projects after project().
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(VANTOREL_BUILD_NUMBER 13 CACHE STRING "Build number of the version block")
set(VANTOREL_COMPANY "Tarvik App Development" CACHE STRING "Company name of the version block")
set(VANTOREL_PRODUCT "Vantorel" CACHE STRING "Product and internal name of the version block")
