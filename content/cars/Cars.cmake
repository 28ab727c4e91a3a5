# Cars: every content/cars/NAME/NAME.car becomes data/cars/NAME/ with its
# mesh, texture, acceleration profile and line about it (skimmer_car) and its engine loop
# from NAME/engine.sound (the engine recipe of skimmer_content).
file(GLOB CAR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cars/*/*.car)
set(CAR_OUTPUTS "")
foreach(src ${CAR_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  set(out ${CONTENT_DATA}/cars/${name})
  add_custom_command(OUTPUT ${out}/mesh.mesh ${out}/texture.png ${out}/acceleration.dat ${out}/about.txt
    COMMAND skimmer_car ${src} ${out}
    DEPENDS skimmer_car ${src}
    COMMENT "content: cars/${name}"
    VERBATIM)
  content_file(sound cars/${name}/engine.sound cars/${name}/engine.wav)
  list(APPEND CAR_OUTPUTS ${out}/mesh.mesh ${out}/texture.png ${out}/acceleration.dat ${out}/about.txt
       ${out}/engine.wav)
endforeach()
list(APPEND CONTENT_OUTPUTS ${CAR_OUTPUTS})
