# Replication, counting and the value rules of the analytics file.
corvexa_add_test(NAME analytics_rules_tests LABELS unit
  DEPENDS corvexa::pipelines
  SOURCES analytics/analytics_rules_test.cpp analytics/analytics_test_support.cpp
    analytics/analytics_test_support.h)
# The editor's widgets over a filled cache, driven through the real view.
corvexa_add_test(NAME analytics_editor_tests LABELS gui
  DEPENDS corvexa::pipelines
  SOURCES analytics/analytics_editor_test.cpp analytics/analytics_test_support.cpp
    analytics/analytics_test_support.h)
