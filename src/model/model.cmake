# The sources of the model layer, listed here so that a new style is added
# inside src/model/ alone. Paths are relative to the source tree's root.
set(TABULON_MODEL_SOURCES
  src/model/classic_column_types.cpp
  src/model/classic_gorm_tag.cpp
  src/model/classic_style.cpp
  src/model/classic_template_data.cpp
  src/model/classic_text.cpp
  src/model/column_default.cpp
  src/model/column_extra.cpp
  src/model/file_name.cpp
  src/model/go_comment.cpp
  src/model/go_initialisms.cpp
  src/model/go_names.cpp
  src/model/gorm_setting.cpp
  src/model/idiomatic_model.cpp
  src/model/idiomatic_names.cpp
  src/model/singular_name.cpp
  src/model/team_key_match.cpp
  src/model/idiomatic_style.cpp
  src/model/idiomatic_text.cpp
  src/model/idiomatic_types.cpp
  src/model/json_name.cpp
  src/model/model_safety.cpp
  src/model/model_style.cpp
  src/model/names.cpp
  src/model/package_names.cpp
  src/model/type_override.cpp
)

# Unit tests: pure code, no server.
set(TABULON_MODEL_UNIT_TESTS
  src/model/classic_column_types_test.cpp
  src/model/classic_gorm_tag_test.cpp
  src/model/classic_template_data_test.cpp
  src/model/classic_text_test.cpp
  src/model/file_name_test.cpp
  src/model/go_names_test.cpp
  src/model/idiomatic_model_test.cpp
  src/model/idiomatic_text_test.cpp
  src/model/model_safety_test.cpp
  src/model/model_style_test.cpp
  src/model/names_test.cpp
  src/model/package_names_test.cpp
  src/model/singular_name_test.cpp
  src/model/team_model_test.cpp
)
