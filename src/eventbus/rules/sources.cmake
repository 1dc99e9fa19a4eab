# Alert rules: the categories, repeated-event modes and message types, the
# event types the basic-mode builder offers with their default templates, and
# the rule document read with its defaults and written in its key order.
list(APPEND EVENTBUS_SOURCES
  rules/alert_categories.cpp rules/alert_categories.h
  rules/alert_event_modes.cpp rules/alert_event_modes.h
  rules/alert_rule_document.cpp rules/alert_rule_document.h
  rules/alert_rule_store.cpp rules/alert_rule_store.h
  rules/event_types.cpp rules/event_types.h
  rules/ordered_json.cpp rules/ordered_json.h
)
