# Runs gx-client (no version service: the game starts once the updater gives up) for FRAMES frames with everything it writes (files, settings, caches) under WRITABLE; fails
# unless it exits 0 and prints its summary with every frame run and the game started.
file(REMOVE_RECURSE "${WRITABLE}")
file(MAKE_DIRECTORY "${WRITABLE}/files" "${WRITABLE}/config" "${WRITABLE}/caches")
set(ENV{GX_WRITABLE_PATH} "${WRITABLE}/files/")
set(ENV{GX_CONFIG_PATH} "${WRITABLE}/config/")
set(ENV{GX_CACHE_PATH} "${WRITABLE}/caches/")
unset(ENV{GX_RESOURCE_ROOT})
unset(ENV{GX_VERSION_URL})
execute_process(COMMAND "${CLIENT}" --frames ${FRAMES}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gx-client exited with ${result}")
endif()
if(NOT output MATCHES "gx-client: ${FRAMES} frames run, [0-9]+ drawn, [0-9]+ draw calls in the last frame, update: [a-z0-9 ]+, 2 start scripts run, game started: yes")
  message(FATAL_ERROR "gx-client did not print the expected summary")
endif()
