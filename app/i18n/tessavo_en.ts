<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Words</name>
    <message>
        <source>Без сжатия (полные кадры)</source>
        <translation>Uncompressed (full frames)</translation>
    </message>
    <message>
        <source>SER, отсчёты камеры как есть</source>
        <translation>SER, the camera&apos;s own samples</translation>
    </message>
    <message>
        <source>Картинки TIFF в папке, 8 или 16 бит</source>
        <translation>TIFF pictures in a folder, 8 or 16-bit</translation>
    </message>
    <message>
        <source>Картинки FITS в папке, 8 или 16 бит, со временем каждого кадра</source>
        <translation>FITS pictures in a folder, 8 or 16-bit, with each frame&apos;s time</translation>
    </message>
    <message>
        <source>Картинки PNG в папке, 8 или 16 бит</source>
        <translation>PNG pictures in a folder, 8 or 16-bit</translation>
    </message>
    <message>
        <source>FFV1, видеокодек FFmpeg № 1</source>
        <translation>FFV1, FFmpeg video codec #1</translation>
    </message>
    <message>
        <source>Huffyuv в варианте FFmpeg</source>
        <translation>Huffyuv, FFmpeg variant</translation>
    </message>
    <message>
        <source>Видео MagicYUV</source>
        <translation>MagicYUV video</translation>
    </message>
    <message>
        <source>Ut Video</source>
        <translation>Ut Video</translation>
    </message>
    <message>
        <source>Huffyuv / HuffYUV</source>
        <translation>Huffyuv / HuffYUV</translation>
    </message>
    <message>
        <source>H.264 (libx264) в RGB</source>
        <translation>H.264 (libx264), RGB</translation>
    </message>
    <message>
        <source>MJPEG (каждый кадр — картинка JPEG)</source>
        <translation>MJPEG (every frame a JPEG picture)</translation>
    </message>
    <message>
        <source>MPEG-4, часть 2</source>
        <translation>MPEG-4 part 2</translation>
    </message>
    <message>
        <source>H.264 (libx264)</source>
        <translation>H.264 (libx264)</translation>
    </message>
    <message>
        <source>Сжатие видео</source>
        <translation>Video compression</translation>
    </message>
    <message>
        <source>Кодек</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Качество</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>без потерь</source>
        <translation>lossless</translation>
    </message>
    <message>
        <source>с потерями</source>
        <translation>lossy</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>доступ запрещён</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>операция не разрешена</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>не папка</source>
        <translation>not a folder</translation>
    </message>
    <message>
        <source>файловая система только для чтения</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>в системе открыто слишком много файлов</source>
        <translation>too many open files in the system</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>file name too long</translation>
    </message>
    <message>
        <source>файл уже существует</source>
        <translation>the file exists</translation>
    </message>
    <message>
        <source>файл слишком велик для этой файловой системы</source>
        <translation>the file is too large for this file system</translation>
    </message>
    <message>
        <source>превышена квота диска</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>устройство или ресурс заняты</source>
        <translation>device or resource busy</translation>
    </message>
    <message>
        <source>недопустимый аргумент</source>
        <translation>invalid argument</translation>
    </message>
    <message>
        <source>не хватает памяти</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>ресурс временно недоступен</source>
        <translation>resource temporarily unavailable</translation>
    </message>
    <message>
        <source>прервано сигналом</source>
        <translation>interrupted by a signal</translation>
    </message>
    <message>
        <source>нет такого устройства</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>нет такого устройства или адреса</source>
        <translation>no such device or address</translation>
    </message>
    <message>
        <source>слишком много уровней символических ссылок</source>
        <translation>too many levels of symbolic links</translation>
    </message>
    <message>
        <source>устаревший дескриптор файла</source>
        <translation>stale file handle</translation>
    </message>
    <message>
        <source>файл занят</source>
        <translation>text file busy</translation>
    </message>
    <message>
        <source>значение слишком велико для типа данных</source>
        <translation>value too large for its data type</translation>
    </message>
    <message>
        <source>функция не реализована</source>
        <translation>function not implemented</translation>
    </message>
    <message>
        <source>операция не поддерживается</source>
        <translation>operation not supported</translation>
    </message>
    <message>
        <source>папка не пуста</source>
        <translation>folder not empty</translation>
    </message>
    <message>
        <source>ссылка между разными файловыми системами</source>
        <translation>link across file systems</translation>
    </message>
    <message>
        <source>неверный дескриптор файла</source>
        <translation>bad file descriptor</translation>
    </message>
    <message>
        <source>канал закрыт</source>
        <translation>broken pipe</translation>
    </message>
    <message>
        <source>недопустимые данные во входном файле</source>
        <translation>invalid data found when processing input</translation>
    </message>
    <message>
        <source>конец файла</source>
        <translation>end of file</translation>
    </message>
    <message>
        <source>декодер не найден</source>
        <translation>decoder not found</translation>
    </message>
    <message>
        <source>формат файла не распознан</source>
        <translation>file format not recognised</translation>
    </message>
    <message>
        <source>кодировщик не найден</source>
        <translation>encoder not found</translation>
    </message>
    <message>
        <source>формат записи не найден</source>
        <translation>muxer not found</translation>
    </message>
    <message>
        <source>поток не найден</source>
        <translation>stream not found</translation>
    </message>
    <message>
        <source>протокол не найден</source>
        <translation>protocol not found</translation>
    </message>
    <message>
        <source>параметр не найден</source>
        <translation>option not found</translation>
    </message>
    <message>
        <source>фильтр потока не найден</source>
        <translation>bitstream filter not found</translation>
    </message>
    <message>
        <source>фильтр не найден</source>
        <translation>filter not found</translation>
    </message>
    <message>
        <source>в FFmpeg это ещё не реализовано</source>
        <translation>not yet implemented in FFmpeg</translation>
    </message>
    <message>
        <source>внутренняя ошибка FFmpeg</source>
        <translation>internal error in FFmpeg</translation>
    </message>
    <message>
        <source>буфер слишком мал</source>
        <translation>buffer too small</translation>
    </message>
    <message>
        <source>ошибка во внешней библиотеке</source>
        <translation>error in an external library</translation>
    </message>
    <message>
        <source>неизвестная ошибка</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>выход по запросу</source>
        <translation>exit requested</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>ошибка FFmpeg %1</source>
        <translation>FFmpeg error %1</translation>
    </message>
    <message>
        <source>Отчёт о прогоне</source>
        <translation>Run report</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Отчёт сохраняется как PNG, SVG или PDF: имя файла «%1» должно кончаться на .png, .svg или .pdf.</source>
        <translation>A report is saved as PNG, SVG or PDF: the file name “%1” must end in .png, .svg or .pdf.</translation>
    </message>
    <message>
        <source>Не удалось записать отчёт в файл «%1».</source>
        <translation>The report could not be written to the file “%1”.</translation>
    </message>
    <message>
        <source>Сохранить отчёт</source>
        <translation>Save the report</translation>
    </message>
    <message>
        <source>_отчёт.png</source>
        <translation>_report.png</translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Дроп:</source>
        <translation>Drop:</translation>
    </message>
    <message>
        <source>

Не обработано входов: </source>
        <translation>

Inputs not processed: </translation>
    </message>
    <message>
        <source>Имя результирующего avi</source>
        <translation>Output avi name</translation>
    </message>
    <message>
        <source>Ширина кропа</source>
        <translation>Crop width</translation>
    </message>
    <message>
        <source>Высота кропа</source>
        <translation>Crop height</translation>
    </message>
    <message>
        <source>К.яркости</source>
        <translation>Bright. k.</translation>
    </message>
    <message>
        <source>Кадров в сек</source>
        <translation>Frames/sec</translation>
    </message>
    <message>
        <source>К.поиска</source>
        <translation>Search k</translation>
    </message>
    <message>
        <source>К.падения ярк.</source>
        <translation>Bright. fall k.</translation>
    </message>
    <message>
        <source>К.падения ярк. для дропа</source>
        <translation>Brightness fall k. to drop</translation>
    </message>
    <message>
        <source>Лучшие, %</source>
        <translation>Best, %</translation>
    </message>
    <message>
        <source>&amp;Старт</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>Поканально</source>
        <translation>By channel</translation>
    </message>
    <message>
        <source>С&amp;топ</source>
        <translation>S&amp;top</translation>
    </message>
    <message>
        <source>Дроп при выходе за границы</source>
        <translation>Drop when out of bounds</translation>
    </message>
    <message>
        <source>Полн.кадр с дропом по сумм.ярк-и</source>
        <translation>Full frame, drop by window sum</translation>
    </message>
    <message>
        <source>Дебайер</source>
        <translation>Debayer</translation>
    </message>
    <message>
        <source>&amp;Отчёт</source>
        <translation>&amp;Report</translation>
    </message>
    <message>
        <source>Папка и имя результата</source>
        <translation>The output&apos;s folder and name</translation>
    </message>
    <message>
        <source>Исходный avi</source>
        <translation>Input avi</translation>
    </message>
    <message>
        <source>Видео и снимки (*.avi *.ser *.mp4 *.mov *.mkv *.png *.jpg *.jpeg *.fit *.fits)</source>
        <translation>Videos and pictures (*.avi *.ser *.mp4 *.mov *.mkv *.png *.jpg *.jpeg *.fit *.fits)</translation>
    </message>
    <message>
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Порог</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source> из </source>
        <translation> of </translation>
    </message>
    <message>
        <source>не целое число</source>
        <translation>not an integer</translation>
    </message>
    <message>
        <source>целое число вне 32-битного диапазона</source>
        <translation>an integer outside the 32-bit range</translation>
    </message>
    <message>
        <source>не десятичное число</source>
        <translation>not a decimal number</translation>
    </message>
    <message>
        <source>число вне диапазона 32-битного float</source>
        <translation>a number outside the range of a 32-bit float</translation>
    </message>
    <message>
        <source>размер кропа, который нельзя сделать чётным</source>
        <translation>a crop size that cannot be made even</translation>
    </message>
    <message>
        <source>нужно целое число не меньше 1</source>
        <translation>an integer of at least 1 is needed</translation>
    </message>
    <message>
        <source>нужен процент больше 0 и не больше 100</source>
        <translation>a percentage above 0 and at most 100 is needed</translation>
    </message>
    <message>
        <source>кадр </source>
        <translation>frame </translation>
    </message>
    <message>
        <source>файл </source>
        <translation>file </translation>
    </message>
    <message>
        <source> файла </source>
        <translation> of </translation>
    </message>
    <message>
        <source>не удалось открыть </source>
        <translation>could not open </translation>
    </message>
    <message>
        <source>не удалось прочитать папку </source>
        <translation>could not read the folder </translation>
    </message>
    <message>
        <source>не удалось прочитать </source>
        <translation>could not read </translation>
    </message>
    <message>
        <source>не удалось декодировать </source>
        <translation>could not decode </translation>
    </message>
    <message>
        <source> для кадра </source>
        <translation> for a frame of </translation>
    </message>
    <message>
        <source> больше 4 ГиБ</source>
        <translation> is larger than 4 GiB</translation>
    </message>
    <message>
        <source>не удалось запустить потоки декодирования </source>
        <translation>could not start the decoding threads of </translation>
    </message>
    <message>
        <source>недопустимое значение</source>
        <translation>unusable value</translation>
    </message>
    <message>
        <source>размер кропа </source>
        <translation>the crop size </translation>
    </message>
    <message>
        <source> пуст: ширина и высота должны быть не меньше 1</source>
        <translation> is empty: width and height must be at least 1</translation>
    </message>
    <message>
        <source> больше, чем допускает AVI: ширина и высота не больше </source>
        <translation> is larger than AVI allows: width and height at most </translation>
    </message>
    <message>
        <source>кроп </source>
        <translation>a crop of </translation>
    </message>
    <message>
        <source> занимает </source>
        <translation> takes </translation>
    </message>
    <message>
        <source> байт — больше, чем вмещает кадр AVI (4 ГиБ)</source>
        <translation> bytes, more than an AVI frame holds (4 GiB)</translation>
    </message>
    <message>
        <source>результат </source>
        <translation>the output </translation>
    </message>
    <message>
        <source> — это исходное видео </source>
        <translation> is the input video </translation>
    </message>
    <message>
        <source>: выберите другое имя</source>
        <translation>: choose another name</translation>
    </message>
    <message>
        <source>кадры </source>
        <translation>the frames of </translation>
    </message>
    <message>
        <source>: вырезать нечего</source>
        <translation>: there is nothing to crop</translation>
    </message>
    <message>
        <source>, а кадры обработки — </source>
        <translation>, the run&apos;s frames are </translation>
    </message>
    <message>
        <source>не удалось записать или прочитать временный файл в папке </source>
        <translation>could not write or read the temporary file in the folder </translation>
    </message>
    <message>
        <source>кадр</source>
        <comment>after 1, 21 …</comment>
        <translation>frame</translation>
    </message>
    <message>
        <source>кадра</source>
        <comment>after 2, 3, 4, 22 …</comment>
        <translation>frames</translation>
    </message>
    <message>
        <source>кадров</source>
        <comment>after 0, 5 … 20, 25 …</comment>
        <translation>frames</translation>
    </message>
    <message>
        <source>из </source>
        <translation>of </translation>
    </message>
    <message>
        <source> кадра</source>
        <comment>of 1 frame</comment>
        <translation> frame</translation>
    </message>
    <message>
        <source> кадров</source>
        <comment>of several frames</comment>
        <translation> frames</translation>
    </message>
    <message>
        <source>нет прав на запись</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>нет такой папки</source>
        <translation>no such folder</translation>
    </message>
    <message>
        <source>сжатие не выбрано</source>
        <translation>no compression chosen</translation>
    </message>
    <message>
        <source>сжатие </source>
        <translation>the compression </translation>
    </message>
    <message>
        <source> недоступно</source>
        <translation> is unavailable</translation>
    </message>
    <message>
        <source>-битные кадры не записываются в этот формат</source>
        <translation>-bit frames cannot be written in this format</translation>
    </message>
    <message>
        <source>кадр такого размера не помещается в AVI</source>
        <translation>a frame of this size does not fit in an AVI</translation>
    </message>
    <message>
        <source>не удалось создать файл</source>
        <translation>could not create the file</translation>
    </message>
    <message>
        <source>не удалось записать файл</source>
        <translation>could not write the file</translation>
    </message>
    <message>
        <source>не удалось завершить файл</source>
        <translation>could not complete the file</translation>
    </message>
    <message>
        <source>Повреждённые кадры пропущены</source>
        <translation>Damaged frames left out</translation>
    </message>
    <message>
        <source>Пропущены кадры другого размера</source>
        <translation>Frames of another size left out</translation>
    </message>
    <message>
        <source>Повреждённые кадры исправлены декодером и оставлены</source>
        <translation>Damaged frames repaired by the decoder and kept</translation>
    </message>
    <message>
        <source>Пустые метки кадров, потерянных при съёмке</source>
        <translation>Empty marks of frames lost in the capture</translation>
    </message>
    <message>
        <source>SER created</source>
        <translation>SER created</translation>
    </message>
    <message>
        <source>AVI created</source>
        <translation>AVI created</translation>
    </message>
    <message>
        <source> байт</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source> МБ</source>
        <translation> MB</translation>
    </message>
    <message>
        <source> КБ</source>
        <translation> KB</translation>
    </message>
    <message>
        <source>
Кадров прочитано: </source>
        <translation>
Frames read: </translation>
    </message>
    <message>
        <source>, записано: </source>
        <translation>, written: </translation>
    </message>
    <message>
        <source>, отброшено: </source>
        <translation>, dropped: </translation>
    </message>
    <message>
        <source>за границей кадра</source>
        <translation>outside the frame</translation>
    </message>
    <message>
        <source>падение яркости</source>
        <translation>brightness fall</translation>
    </message>
    <message>
        <source>по качеству</source>
        <translation>by quality</translation>
    </message>
    <message>
        <source>не прочитаны</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>.
Порог: </source>
        <translation>.
Threshold: </translation>
    </message>
    <message>
        <source>AVI не создан: не записано ни одного кадра</source>
        <translation>AVI not created: no frame was written</translation>
    </message>
    <message>
        <source> не заменён</source>
        <translation> not replaced</translation>
    </message>
    <message>
        <source>сжатие для </source>
        <translation>the compression for </translation>
    </message>
    <message>
        <source> не выбрано</source>
        <translation> not chosen</translation>
    </message>
    <message>
        <source>Запись отменена: </source>
        <translation>Writing cancelled: </translation>
    </message>
    <message>
        <source>
Запись отменена: </source>
        <translation>
Writing cancelled: </translation>
    </message>
    <message>
        <source>, этот файл не записан</source>
        <translation>, that file is not written</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Обработка остановлена: </source>
        <translation>Processing stopped: </translation>
    </message>
    <message>
        <source>
остановлено после </source>
        <translation>
stopped after </translation>
    </message>
    <message>
        <source>
В источнике заявлено кадров: </source>
        <translation>
Frames the source claims: </translation>
    </message>
    <message>
        <source>, прочитано: </source>
        <translation>, read: </translation>
    </message>
    <message>
        <source> и ещё </source>
        <translation> and another </translation>
    </message>
    <message>
        <source>
Файлов, не являющихся изображениями PNG, JPEG или FITS, пропущено: </source>
        <translation>
Files that are not PNG, JPEG or FITS pictures, left out: </translation>
    </message>
    <message>
        <source>
Качество кадров не измерено: </source>
        <translation>
Frame quality not measured: </translation>
    </message>
    <message>
        <source>
По качеству оставлено </source>
        <translation>
Kept by quality: </translation>
    </message>
    <message>
        <source>
Глубина отсчётов: в заголовке %1 бит, в первых кадрах (%2) занято %3 бит; 8-битный вывод масштабирован по %3 битам.</source>
        <translation>
Sample depth: %1 bits in the header, %3 bits used in the first frames (%2); the 8-bit output is scaled by %3 bits.</translation>
    </message>
    <message>
        <source>
В кадрах один отсчёт на пиксель (монохромные или мозаика): файлы каналов одинаковы.</source>
        <translation>
The frames hold one sample a pixel (mono or a mosaic): the channel files are the same.</translation>
    </message>
    <message>
        <source>отменено</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source> кадр/с, осталось </source>
        <translation> frames/s, remaining </translation>
    </message>
    <message>
        <source>Дроп: </source>
        <translation>Drop: </translation>
    </message>
    <message>
        <source>имя не задано</source>
        <translation>no name given</translation>
    </message>
    <message>
        <source>нужно число не меньше 0</source>
        <translation>a number of at least 0 is needed</translation>
    </message>
    <message>
        <source>Обработка не начата: </source>
        <translation>Processing not started: </translation>
    </message>
    <message>
        <source>Файл </source>
        <translation>The file </translation>
    </message>
    <message>
        <source> уже существует. Заменить?</source>
        <translation> already exists. Replace it?</translation>
    </message>
    <message>
        <source>Файлы </source>
        <translation>The files </translation>
    </message>
    <message>
        <source> уже существуют. Заменить?</source>
        <translation> already exist. Replace them?</translation>
    </message>
    <message>
        <source>Сжатие для </source>
        <translation>Compression for </translation>
    </message>
    <message>
        <source> — красный канал</source>
        <translation> — red channel</translation>
    </message>
    <message>
        <source> — зелёный канал</source>
        <translation> — green channel</translation>
    </message>
    <message>
        <source> — синий канал</source>
        <translation> — blue channel</translation>
    </message>
    <message>
        <source>Папка с кадрами Jpg\Png</source>
        <translation>Folder of Jpg\Png frames</translation>
    </message>
    <message>
        <source>Исходник</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Размер кадра</source>
        <translation>Frame size</translation>
    </message>
    <message>
        <source>Пиксели</source>
        <translation>Pixels</translation>
    </message>
    <message>
        <source>цветные</source>
        <translation>colour</translation>
    </message>
    <message>
        <source>монохромные</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>байеровская мозаика</source>
        <translation>Bayer mosaic</translation>
    </message>
    <message>
        <source>бит</source>
        <translation>bits</translation>
    </message>
    <message>
        <source>Кадров</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>оставлено</source>
        <translation>kept</translation>
    </message>
    <message>
        <source>дроп по падению яркости</source>
        <translation>dropped on brightness fall</translation>
    </message>
    <message>
        <source>дроп за границей</source>
        <translation>dropped out of bounds</translation>
    </message>
    <message>
        <source>отсеяно по качеству</source>
        <translation>left out by quality</translation>
    </message>
    <message>
        <source>повреждено или пропущено</source>
        <translation>damaged or missing</translation>
    </message>
    <message>
        <source>Время прогона</source>
        <translation>Run time</translation>
    </message>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>все по умолчанию</source>
        <translation>all defaults</translation>
    </message>
    <message>
        <source>Записано</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>кадров</source>
        <translation>frames</translation>
    </message>
    <message>
        <source>номер кадра</source>
        <translation>frame number</translation>
    </message>
    <message>
        <source>время от первого кадра</source>
        <translation>time from the first frame</translation>
    </message>
    <message>
        <source>пикс</source>
        <translation>px</translation>
    </message>
    <message>
        <source>Центр планеты относительно медианы</source>
        <translation>The planet&apos;s centre from the median</translation>
    </message>
    <message>
        <source>смещение</source>
        <translation>offset</translation>
    </message>
    <message>
        <source>y (вверх)</source>
        <translation>y (up)</translation>
    </message>
    <message>
        <source>поиск по всему кадру</source>
        <translation>whole-frame search</translation>
    </message>
    <message>
        <source>Яркость в окне</source>
        <translation>Brightness in the window</translation>
    </message>
    <message>
        <source>сумма в окне</source>
        <translation>sum in the window</translation>
    </message>
    <message>
        <source>порог падения</source>
        <translation>fall threshold</translation>
    </message>
    <message>
        <source>помечен, оставлен</source>
        <translation>marked, kept</translation>
    </message>
    <message>
        <source>Качество кадров</source>
        <translation>Frame quality</translation>
    </message>
    <message>
        <source>качество</source>
        <translation>quality</translation>
    </message>
    <message>
        <source>граница лучших</source>
        <translation>best cut-off</translation>
    </message>
    <message>
        <source>Распределение качества</source>
        <translation>Quality distribution</translation>
    </message>
    <message>
        <source>Кропы</source>
        <translation>Crops</translation>
    </message>
    <message>
        <source>лучший</source>
        <translation>best</translation>
    </message>
    <message>
        <source>медианный</source>
        <translation>median</translation>
    </message>
    <message>
        <source>худший</source>
        <translation>worst</translation>
    </message>
    <message>
        <source>первый оставленный</source>
        <translation>first kept</translation>
    </message>
    <message>
        <source>средний оставленный</source>
        <translation>middle kept</translation>
    </message>
    <message>
        <source>последний оставленный</source>
        <translation>last kept</translation>
    </message>
    <message>
        <source>кадр</source>
        <translation>frame</translation>
    </message>
    <message>
        <source>ни один кадр не оставлен</source>
        <translation>no frame kept</translation>
    </message>
    <message>
        <source>,</source>
        <comment>the decimal point</comment>
        <translation>.</translation>
    </message>
    <message>
        <source>ru</source>
        <comment>the code of the window&apos;s language</comment>
        <translation>en</translation>
    </message>
    <message>
        <source>Центровка планеты в каждом кадре видео.</source>
        <translation>Centres the planet in every frame of a video.</translation>
    </message>
    <message>
        <source>Видео, картинка или папка картинок.</source>
        <translation>A video, a picture or a folder of pictures.</translation>
    </message>
    <message>
        <source>«%1»</source>
        <comment>a name quoted</comment>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1: «%2» — %3</source>
        <comment>a field&apos;s caption, its text and what it needed</comment>
        <translation>%1: “%2” — %3</translation>
    </message>
    <message>
        <source> размером </source>
        <comment>the frames of a file are</comment>
        <translation> are </translation>
    </message>
    <message>
        <source> размером </source>
        <comment>a frame is</comment>
        <translation> is </translation>
    </message>
    <message>
        <source>%1 из поля «%2» — это файл, а не папка</source>
        <translation>%1 of the field “%2” is a file, not a folder</translation>
    </message>
    <message>
        <source>папка %1 из поля «%2» не существует</source>
        <translation>the folder %1 of the field “%2” does not exist</translation>
    </message>
    <message>
        <source>папка %1 из поля «%2» закрыта для записи</source>
        <translation>the folder %1 of the field “%2” cannot be written to</translation>
    </message>
    <message>
        <source>Кроп %1 × %2 больше кадра %3 × %4: окно кропа не поместится в кадр, и кадры с флажком «%5» будут отброшены. Продолжить?</source>
        <translation>The crop %1 × %2 is larger than the frame %3 × %4: the crop window will not fit in the frame, and with “%5” ticked frames will be dropped. Continue?</translation>
    </message>
    <message>
        <source>
Кадры без объекта (ни один пиксель не достиг порога) записаны с центром последнего хорошего кадра</source>
        <translation>
Frames without the object (no pixel reached the threshold), written with the last good frame&apos;s centre</translation>
    </message>
    <message>
        <source> Их отбрасывает флажок у поля %1.</source>
        <comment>the drop-on-fall box&apos;s caption, quoted</comment>
        <translation> The box by %1 drops them.</translation>
    </message>
    <message>
        <source>
В заголовке указано кадров: %1, в файле их %2; прочитаны все.</source>
        <translation>
The header counts %1 frames, the file holds %2; all were read.</translation>
    </message>
</context>
</TS>
