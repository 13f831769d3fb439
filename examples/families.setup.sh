for fn in setup.log stream stream.dat final final.dat final \
    pedfile pedfile.dat pedfile ipedfile.dat outfile.dat outfile \
    speedfile speedfile.dat /work/wt/small/examples/families.res /work/wt/small/examples/families.out 
do 
if test -s $fn 
then rm $fn 
fi 
done 

cp /work/wt/small/examples/families.ppd pppedin 
cp /work/wt/small/examples/families.par ppdatain 

echo "**************************************************************************"
echo Run   1 - LINKMAP : [AFF] D1S1 D1S2 
echo Run   1 - LINKMAP : [AFF] D1S1 D1S2  >> /work/wt/small/examples/families.res
echo "**************************************************************************"
echo 
echo linkmap pppedin ppdatain setup.log 3 1 1 0.000 5 > setup.tmp
echo 1 2 3 >> setup.tmp
echo 0.5 0.050 >> setup.tmp
echo 1.00 >> setup.tmp
if setup @setup.tmp
   then 
   for fn in stream pedfile datafile 
   do 
   if test -s $fn 
   then cp $fn $fn.dat 
   fi 
   done 
   cat setup.log >> /work/wt/small/examples/families.res
   cat stream.dat >> /work/wt/small/examples/families.out
   if test "$1" != "nodelete" 
      then 
      rm setup.tmp
      rm setup.log
      rm stream
   fi 
   if unknown
      then 
      for fn in ipedfile speedfile 
        do 
        if test -s $fn 
         then cp $fn $fn.dat 
        fi 
        done 
      if linkmap
         then 
         for fn in outfile stream 
           do 
           if test -s $fn 
             then cp $fn $fn.dat 
           fi 
           done 
         cat outfile.dat >> /work/wt/small/examples/families.res
         cat stream.dat >> /work/wt/small/examples/families.out
      fi 
   fi 
fi 
echo "**************************************************************************"
echo Run   2 - LINKMAP : D1S1 [AFF] D1S2 
echo Run   2 - LINKMAP : D1S1 [AFF] D1S2  >> /work/wt/small/examples/families.res
echo "**************************************************************************"
echo 
echo linkmap pppedin ppdatain setup.log 3 1 1 0.050 5 > setup.tmp
echo 2 1 3 >> setup.tmp
echo 0 0.050 >> setup.tmp
echo 1.00 >> setup.tmp
if setup @setup.tmp
   then 
   for fn in stream pedfile datafile 
   do 
   if test -s $fn 
   then cp $fn $fn.dat 
   fi 
   done 
   cat setup.log >> /work/wt/small/examples/families.res
   cat stream.dat >> /work/wt/small/examples/families.out
   if test "$1" != "nodelete" 
      then 
      rm setup.tmp
      rm setup.log
      rm stream
   fi 
   if unknown
      then 
      for fn in ipedfile speedfile 
        do 
        if test -s $fn 
         then cp $fn $fn.dat 
        fi 
        done 
      if linkmap
         then 
         for fn in outfile stream 
           do 
           if test -s $fn 
             then cp $fn $fn.dat 
           fi 
           done 
         cat outfile.dat >> /work/wt/small/examples/families.res
         cat stream.dat >> /work/wt/small/examples/families.out
      fi 
   fi 
fi 
echo "**************************************************************************"
echo Run   3 - LINKMAP : D1S1 D1S2 [AFF] 
echo Run   3 - LINKMAP : D1S1 D1S2 [AFF]  >> /work/wt/small/examples/families.res
echo "**************************************************************************"
echo 
echo linkmap pppedin ppdatain setup.log 3 1 1 0.500 5 > setup.tmp
echo 2 3 1 >> setup.tmp
echo 0.050 0 >> setup.tmp
echo 1.00 >> setup.tmp
if setup @setup.tmp
   then 
   for fn in stream pedfile datafile 
   do 
   if test -s $fn 
   then cp $fn $fn.dat 
   fi 
   done 
   cat setup.log >> /work/wt/small/examples/families.res
   cat stream.dat >> /work/wt/small/examples/families.out
   if test "$1" != "nodelete" 
      then 
      rm setup.tmp
      rm setup.log
      rm stream
   fi 
   if unknown
      then 
      for fn in ipedfile speedfile 
        do 
        if test -s $fn 
         then cp $fn $fn.dat 
        fi 
        done 
      if linkmap
         then 
         for fn in outfile stream 
           do 
           if test -s $fn 
             then cp $fn $fn.dat 
           fi 
           done 
         cat outfile.dat >> /work/wt/small/examples/families.res
         cat stream.dat >> /work/wt/small/examples/families.out
      fi 
   fi 
fi 
if test "$1" != "nodelete" 
   then 
   for fn in stream pedfile ipedfile datafile tempped tempdat diagfile speedfile outfile \
final stream pppedin ppdatain ippedin ipdatain mppedin mpdatain mipedin midatain \
pedfile.dat ipedfile.dat speedfile.dat datafile.dat outfile.dat stream.dat \
   setup.tmp setup.log 
   do 
   if test -s $fn 
      then rm $fn 
   fi 
   done 
fi 
