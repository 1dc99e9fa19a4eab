# Detection models and their classes: model references and the model files'
# class attributes, the model chooser, tile and selection box, the model
# editor tab, and the class chooser the classifier boxes and analytics reuse.
list(APPEND PIPELINES_SOURCES
  models/blend_colors.cpp models/blend_colors.h
  models/class_color_button.cpp models/class_color_button.h
  models/class_icon.cpp models/class_icon.h
  models/class_values.cpp models/class_values.h
  models/classes_customization_container.cpp models/classes_customization_container.h
  models/classes_select_widget.cpp models/classes_select_widget.h
  models/detection_class_edit_widget.cpp models/detection_class_edit_widget.h
  models/detection_class_small_widget.cpp models/detection_class_small_widget.h
  models/detection_model_editor_widget.cpp models/detection_model_editor_widget.h
  models/model_config.cpp models/model_config.h
  models/model_customization.cpp models/model_customization.h
  models/model_editor_host.h
  models/model_reference.cpp models/model_reference.h
  models/model_select_widget.cpp models/model_select_widget.h
  models/model_small_widget.cpp models/model_small_widget.h
  models/pipeline_model_selection.cpp models/pipeline_model_selection.h
)
