# vantorel_add_qml_module(<target> URI <uri> [SOURCES ...] [QML_FILES ...] [RESOURCES ...] [LIBS ...]
#                         [DEPENDENCIES <uri> ...])
# A static library that is also a QML module. It depends on QtQuick (its C++ types derive from
# Qt Quick's) and on the modules DEPENDENCIES names, so that qmllint and the QML compiler know
# the base types of its C++ types. Every such module is linked into data/app.so and
# its plugin imported there, so its types exist when the application library loads. Tests link
# <target> and <target>plugin and import it with Q_IMPORT_QML_PLUGIN(<class>), where <class>
# is the URI with dots replaced by underscores followed by "Plugin" (see vantorel_qml_plugin_class).
function(vantorel_qml_plugin_class out uri)
    string(REPLACE "." "_" cls "${uri}")
    set(${out} "${cls}Plugin" PARENT_SCOPE)
endfunction()

function(vantorel_add_qml_module target)
    cmake_parse_arguments(M "" "URI" "SOURCES;QML_FILES;RESOURCES;LIBS;DEPENDENCIES" ${ARGN})
    qt_add_library(${target} STATIC ${M_SOURCES})
    string(REPLACE "." "/" uri_path "${M_URI}")
    qt_add_qml_module(${target}
        URI ${M_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt/qml
        QML_FILES ${M_QML_FILES}
        RESOURCES ${M_RESOURCES}
        DEPENDENCIES QtQuick ${M_DEPENDENCIES}
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    )
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC Qt6::Quick Qt6::Qml Qt6::QuickControls2 ${M_LIBS})
    vantorel_qml_plugin_class(cls "${M_URI}")
    set_property(GLOBAL APPEND PROPERTY VANTOREL_QML_MODULES "${target}")
    set_property(GLOBAL APPEND PROPERTY VANTOREL_QML_PLUGIN_CLASSES "${cls}")
endfunction()
